// glimmo arena --until-settled end to end: a player clearly worse or clearly
// better than the baseline, and a copy of it, each settled in a few pairs of
// the hundreds offered; a resume after Ctrl-C settles the same; a resume with
// other settings is refused; two shards that read each other's results settle
// as one process does.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/arena/arena_fixture.h"
#include "support/file_bytes.h"

namespace glimmo::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kOfferedGames = 200;

class ArenaSequentialTest : public ArenaTest {
protected:
    void SetUp() override {
        ArenaTest::SetUp();
        const auto generated = glimmo(
            {"gen", "--seed", "23", "--count", std::to_string(kOfferedGames), "--out", "games"});
        ASSERT_EQ(generated.exitStatus, 0) << generated.err;
    }

    // The arena of baseline A and candidate B on the generated games, 2 moves
    // each, until settled with D0 0 and D1 3.
    static std::vector<std::string> untilSettled(const std::string& a, const std::string& b,
                                                 const std::string& out,
                                                 const std::string& jobs = "2") {
        return {"--games",  "games",     "--moves",         "2",  "-j",    jobs,
                "--player", a,           "--player",        b,    "--out", out,
                "--quiet",  "--no-html", "--until-settled", "0,3"};
    }

    // The report's "sequential_test" of arena directories.
    nlohmann::json sequentialTest(const std::vector<std::string>& directories) const {
        std::vector<std::string> command = {"arena", "report"};
        command.insert(command.end(), directories.begin(), directories.end());
        command.insert(command.end(), {"--format", "json"});
        const auto report = glimmo(command);
        EXPECT_EQ(report.exitStatus, 0) << report.err;
        return nlohmann::json::parse(report.out).value("sequential_test", nlohmann::json());
    }

    std::size_t resultLines(const std::string& out) const {
        const std::string results = readFile(root() + "/" + out + "/results.csv");
        return static_cast<std::size_t>(std::count(results.begin(), results.end(), '\n')) - 1;
    }
};

TEST_F(ArenaSequentialTest, ClearCasesSettleInAFewPairs) {
    const std::string greedy = "greedy=" + greedyPlayer();
    const std::string silent = "silent=" + testPlayer("silent.sh");  // every game an error
    struct Case {
        const char* what;
        std::string a;
        std::string b;
        const char* verdict;
    };
    const Case cases[] = {
        {"a clearly better B", silent, greedy, "better"},
        {"a clearly worse B", greedy, silent, "not better"},
        {"two copies of one player", greedy, "copy=" + greedyPlayer(), "not better"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = "arena-" + std::to_string(number++);
        const auto run = arena(untilSettled(c.a, c.b, out));
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const auto test = sequentialTest({out});
        ASSERT_TRUE(test.is_object());
        EXPECT_EQ(test["verdict"], c.verdict);
        const std::size_t pairs = test["pairs"];
        EXPECT_GE(pairs, 20u);
        EXPECT_LE(pairs, 40u);
        EXPECT_EQ(test["players"],
                  nlohmann::json({c.a.substr(0, c.a.find('=')), c.b.substr(0, c.b.find('='))}));
        EXPECT_EQ(test["d0"], 0);
        EXPECT_EQ(test["d1"], 3);
        EXPECT_EQ(test["alpha"], 0.05);
        EXPECT_EQ(test["beta"], 0.05);
        // The pairs of the test, and at most the two running at the verdict.
        EXPECT_GE(resultLines(out), 2 * pairs);
        EXPECT_LE(resultLines(out), 2 * pairs + 2);
        const std::string line = "sequential test, B - A = " + std::string(test["players"][1]) +
                                 " - " + std::string(test["players"][0]) + ": " + c.verdict +
                                 " after " + std::to_string(pairs) + " pairs\n";
        EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
        // The try of each player before the first game reports only the
        // silent player's missing move.
        std::istringstream lines(run.err);
        for (std::string said; std::getline(lines, said);) {
            EXPECT_EQ(said.rfind("glimmo arena: player silent, tried on the first board: ", 0), 0u)
                << run.err;
        }
    }
}

TEST_F(ArenaSequentialTest, ResumedAfterCtrlCSettlesAtTheSamePair) {
    const std::string silent = "silent=" + testPlayer("silent.sh");
    const std::string greedy = "greedy=" + greedyPlayer();
    ASSERT_EQ(arena(untilSettled(silent, greedy, "reference", "1")).exitStatus, 0);
    const auto reference = sequentialTest({"reference"});

    const pid_t pid = startArena(untilSettled(silent, greedy, "interrupted", "1"));
    const fs::path results = fs::path(root()) / "interrupted/results.csv";
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < giveUp &&
           (!fs::exists(results) || resultLines("interrupted") < 6)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGINT);
    EXPECT_EQ(waitForProgram(pid), 128 + SIGINT) << readFile(root() + "/arena.err");
    const auto stopped = sequentialTest({"interrupted"});
    EXPECT_EQ(stopped["verdict"], "not settled");
    EXPECT_LT(stopped["pairs"], reference["pairs"]);

    // Other settings for the same directory are refused, the directory untouched.
    const auto before = snapshot(root() + "/interrupted");
    auto changed = untilSettled(silent, greedy, "interrupted", "1");
    changed.insert(changed.end(), {"--alpha", "0.01"});
    const auto refused = arena(changed);
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_NE(refused.err.find("was started with --until-settled 0,3 --alpha 0.05 --beta 0.05"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(snapshot(root() + "/interrupted"), before);

    const auto resumed = arena(untilSettled(silent, greedy, "interrupted", "1"));
    ASSERT_EQ(resumed.exitStatus, 0) << resumed.err;
    EXPECT_EQ(sequentialTest({"interrupted"}).dump(2), reference.dump(2));
    // Once settled, a resume plays nothing more.
    const auto settled = snapshot(root() + "/interrupted");
    ASSERT_EQ(arena(untilSettled(silent, greedy, "interrupted", "1")).exitStatus, 0);
    EXPECT_EQ(resultLines("interrupted"), 2 * static_cast<std::size_t>(reference["pairs"]));
    EXPECT_EQ(snapshot(root() + "/interrupted"), settled);
}

// Two shards at once, each reading the other's results before it starts a
// game: their merged test settles as the one-process arena's, at its pair.
TEST_F(ArenaSequentialTest, ShardsSettleTheMergedTest) {
    const std::string silent = "silent=" + testPlayer("silent.sh");
    const std::string greedy = "greedy=" + greedyPlayer();
    const auto single = arena(untilSettled(silent, greedy, "single", "1"));
    ASSERT_EQ(single.exitStatus, 0);
    // The test's four lines, from the verdict to the statistic.
    const std::size_t from = single.out.find("sequential test");
    const std::size_t to = single.out.find('\n', single.out.find("  statistic", from));
    ASSERT_NE(to, std::string::npos) << single.out;
    const std::string verdict = single.out.substr(from, to - from);
    std::vector<pid_t> shards;
    for (const char* shard : {"0", "1"}) {
        auto arguments = untilSettled(silent, greedy, std::string("cluster/shard-") + shard, "1");
        arguments.insert(arguments.end(), {"--shard", std::string(shard) + "/2"});
        shards.push_back(startArena(arguments, std::string("shard-") + shard));
    }
    for (const pid_t shard : shards) {
        EXPECT_EQ(waitForProgram(shard), 0);
    }
    // Each shard ends with the merged test as it last read it: settled, the same.
    for (const char* shard : {"shard-0.out", "shard-1.out"}) {
        const std::string out = readFile(root() + "/" + shard);
        EXPECT_NE(out.find(verdict), std::string::npos) << shard << ":\n" << out;
    }
    EXPECT_EQ(sequentialTest({"cluster/shard-0", "cluster/shard-1"}).dump(2),
              sequentialTest({"single"}).dump(2));

    auto misnamed = untilSettled(silent, greedy, "elsewhere", "1");
    misnamed.insert(misnamed.end(), {"--shard", "1/2"});
    const auto refused = arena(misnamed);
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_NE(refused.err.find("--out DIR/shard-1"), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace glimmo::e2e
