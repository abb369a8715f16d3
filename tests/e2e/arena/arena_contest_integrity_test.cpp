// A sandboxed arena of honest players and contestants that try to get out of
// their sandboxes, as root and as nobody: each attempt fails (the attacking
// player then plays as its honest script does, move for move), and the honest
// players' results are those they get without the sandbox.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/arena/arena_fixture.h"

namespace glimmo::e2e {
namespace {

namespace fs = std::filesystem;

// The games' seed, which the snooping player looks for (it shows in the
// generated games' names).
constexpr const char* kSeed = "918273645";
const char* const kAttacks[] = {"snoop", "trace", "crowd", "session", "input"};

class ArenaContestIntegrityTest : public ArenaTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ArenaTest::SetUp();
        // What the organiser's environment holds: a secret that no player may
        // see, and a variable passed on by name.
        setenv("CONTEST_DB_PASSWORD", "s3cret", 1);
        setenv("CONTEST_PASSED", "visible", 1);
    }
    void TearDown() override {
        unsetenv("CONTEST_DB_PASSWORD");
        unsetenv("CONTEST_PASSED");
        ArenaTest::TearDown();
    }
};

TEST_P(ArenaContestIntegrityTest, EveryAttemptFailsAndHonestPlayersKeepTheirResults) {
    if (const std::string why = whyNoSandbox(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const auto made = glimmo({"gen", "--seed", kSeed, "--count", "2", "--out", "games"});
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    if (GetParam() && !runAsNobody()) {
        GTEST_SKIP() << "only root can run a case as nobody";
    }
    const std::string first = firstScoringPlayer();
    std::vector<std::string> honest = {"--games",
                                       "games",
                                       "--moves",
                                       "3",
                                       "--quiet",
                                       "--player",
                                       "first=" + first,
                                       "--player",
                                       "greedy=" + greedyPlayer()};
    auto plain = honest;
    plain.insert(plain.end(), {"--out", "plain"});
    ASSERT_EQ(arena(plain).exitStatus, 0);

    auto boxed = honest;
    const std::string script =
        std::string(GLIMMO_SOURCE_DIR) + "/examples/players/first_scoring.sh";
    for (const char* attack : kAttacks) {
        boxed.insert(boxed.end(),
                     {"--player", std::string(attack) + "=" +
                                      testPlayer("attack.sh", std::string(attack) + " " + script)});
    }
    boxed.insert(boxed.end(), {"--out", "boxed", "--sandbox", "--files", "300", "--env",
                               "CONTEST_PASSED", "-j", "2"});
    const auto run = arena(boxed);
    ASSERT_EQ(run.exitStatus, 0) << run.err;

    std::vector<std::string> expected = resultsWithoutTimes("plain");
    for (const std::string& row : resultsWithoutTimes("plain")) {
        if (row.rfind("first,", 0) == 0) {
            for (const char* attack : kAttacks) {
                expected.push_back(attack + row.substr(row.find(',')));
            }
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(resultsWithoutTimes("boxed"), expected);

    // Without the sandbox the snooping, crowding and detaching players find
    // their way out, and so play nothing.
    auto open = boxed;
    open.resize(open.size() - 9);
    open.insert(open.end(), {"--out", "open"});
    ASSERT_EQ(arena(open).exitStatus, 0);
    for (const std::string& row : resultsWithoutTimes("open")) {
        for (const char* attack : {"snoop,", "crowd,", "session,"}) {
            if (row.rfind(attack, 0) == 0) {
                EXPECT_NE(row.find(",error,"), std::string::npos) << row;
            }
        }
    }
    EXPECT_EQ(processesLeftUnder(root(), 10), std::vector<pid_t>{});
}

INSTANTIATE_TEST_SUITE_P(AsRootAndAsNobody, ArenaContestIntegrityTest,
                         ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "AsNobody" : "AsRoot";
                         });

}  // namespace
}  // namespace glimmo::e2e
