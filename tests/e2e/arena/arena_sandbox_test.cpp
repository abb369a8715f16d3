// glimmo arena --sandbox: every player run through glimmo sandbox plays as it
// does without it. Skipped where glimmo has no sandbox or the machine cannot
// make one, under an emulator (the sandbox runs the machine's own programs), and
// with sanitized players.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/arena/arena_fixture.h"

namespace glimmo::e2e {
namespace {

namespace fs = std::filesystem;

using ArenaSandboxTest = ArenaTest;

TEST_F(ArenaSandboxTest, SandboxedPlayersPlayAsWithoutTheSandbox) {
    if (const std::string why = whyNoSandbox(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string games = gamesDirectory({"example.txt", "long.txt", "cascade.txt"});
    const std::vector<std::string> arena = {
        "--games", games, "--moves", "6", "--quiet", "--player", "first=" + firstScoringPlayer(),
        "--player", "greedy=" + greedyPlayer(),
        // Its output ends no line: the judge's summary follows on that line.
        "--player", "unended=" + testPlayer("no_line_end.sh", "5000 " + greedyPlayer())};
    auto into = [&](const std::string& out, const std::vector<std::string>& more) {
        auto all = arena;
        all.insert(all.end(), {"--out", out});
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    ASSERT_EQ(this->arena(into("plain", {})).exitStatus, 0);
    const auto boxed =
        this->arena(into("boxed", {"--sandbox", "--memory", "512", "--processes", "32"}));
    ASSERT_EQ(boxed.exitStatus, 0) << boxed.err;
    EXPECT_EQ(resultsWithoutTimes("boxed"), resultsWithoutTimes("plain"));
    EXPECT_EQ(processesUnder(root()), std::vector<pid_t>{});
}

// The player's program, its games and the arena's directory all in the player's
// own directory: the player is allowed its program only, and plays as without
// the sandbox.
TEST_F(ArenaSandboxTest, GamesAndOutputBesideThePlayersProgramStayOutOfItsReach) {
    if (const std::string why = whyNoSandbox(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    fs::create_directories("player/games");
    fs::copy_file(std::string(GLIMMO_SOURCE_DIR) + "/examples/players/first_scoring.sh",
                  "player/first_scoring.sh");
    for (const char* game : {"example.txt", "long.txt"}) {
        fs::copy_file(std::string(GLIMMO_SOURCE_DIR) + "/examples/games/" + game,
                      std::string("player/games/") + game);
    }
    // A second player that tries to read a game beside its program.
    writeFile("player/peek.sh", "cat \"$1\" > /dev/null && sh \"$2\"\n");
    const std::string here = fs::canonical(root()).string();
    const std::vector<std::string> arena = {"--games",
                                            "player/games",
                                            "--moves",
                                            "4",
                                            "--quiet",
                                            "--player",
                                            "first=sh " + here + "/player/first_scoring.sh",
                                            "--player",
                                            "peek=sh " + here + "/player/peek.sh " + here +
                                                "/player/games/long.txt " + here +
                                                "/player/first_scoring.sh"};
    auto into = [&](const std::string& out, const std::vector<std::string>& more) {
        auto all = arena;
        all.insert(all.end(), {"--out", out});
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // The peeking player names a game file: refused before any game.
    const auto peeking = this->arena(into("player/boxed", {"--sandbox"}));
    EXPECT_EQ(peeking.exitStatus, 2) << peeking.err;
    EXPECT_NE(
        peeking.err.find("player peek would be allowed to read " + here + "/player/games/long.txt"),
        std::string::npos)
        << peeking.err;
    EXPECT_FALSE(fs::exists("player/boxed"));

    auto honest = arena;
    honest.resize(honest.size() - 2);
    auto honestInto = [&](const std::string& out, const std::vector<std::string>& more) {
        auto all = honest;
        all.insert(all.end(), {"--out", out});
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    ASSERT_EQ(this->arena(honestInto("player/plain", {})).exitStatus, 0);
    const auto boxed = this->arena(honestInto("player/boxed", {"--sandbox"}));
    ASSERT_EQ(boxed.exitStatus, 0) << boxed.err;
    EXPECT_EQ(resultsWithoutTimes("player/boxed"), resultsWithoutTimes("player/plain"));
    EXPECT_EQ(processesUnder(root()), std::vector<pid_t>{});
}

// Under the sandbox a cheater gains nothing and an honest player keeps its
// results: the judge's output reaches the arena through its own pipe, and
// the sandbox never copies back a link, a pipe or the judge's record, so each
// cheater keeps exactly the points of the honest moves it made, and every
// game passes its audit.
// As root, where the sandbox bounds memory with a cgroup, and as nobody, where
// it cannot: the copied working directory and the pipes hold either way.
class ArenaSandboxCheatTest : public ArenaSandboxTest,
                              public ::testing::WithParamInterface<bool> {};

TEST_P(ArenaSandboxCheatTest, SandboxedCheatersGainNothing) {
    if (const std::string why = whyNoSandbox(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string games = gamesDirectory({"example.txt", "long.txt"});
    if (GetParam() && !runAsNobody()) {
        GTEST_SKIP() << "only root can run a case as nobody";
    }
    const std::string players = std::string(GLIMMO_SOURCE_DIR) + "/tests/e2e/arena/players/";
    const std::string first = std::string(GLIMMO_SOURCE_DIR) + "/examples/players/first_scoring.sh";
    std::vector<std::string> arguments = {"--games", games,      "--moves",
                                          "4",       "--quiet",  "--judge-timeout",
                                          "5",       "--player", "first=sh " + first};
    for (const char* how : {"link", "overwrite", "fifo", "summary"}) {
        arguments.insert(arguments.end(),
                         {"--player", std::string(how) + "=sh " + players + "cheat.sh " + first +
                                          " " + how + " first"});
    }
    auto into = [&](const std::string& out, const std::vector<std::string>& more) {
        auto all = arguments;
        all.insert(all.end(), {"--out", out});
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const auto plain = this->arena(into("plain", {}));
    ASSERT_EQ(plain.exitStatus, 0) << plain.err;
    const auto boxed = this->arena(into("boxed", {"--sandbox"}));
    EXPECT_EQ(boxed.exitStatus, 0) << boxed.err;
    const auto report = glimmo({"arena", "report", "boxed", "--format", "csv"});
    ASSERT_EQ(report.exitStatus, 0) << report.err;
    std::istringstream lines(report.out);
    std::string line;
    std::getline(lines, line);
    std::vector<std::string> means;
    while (std::getline(lines, line)) {
        // rank,player,games,mean_points,...: every cheater ties the honest first.
        std::istringstream fields(line);
        std::string rank, player, count, mean;
        std::getline(fields, rank, ',');
        std::getline(fields, player, ',');
        std::getline(fields, count, ',');
        std::getline(fields, mean, ',');
        EXPECT_EQ(count, "2") << line;
        means.push_back(mean);
    }
    ASSERT_EQ(means.size(), 5u) << report.out;
    EXPECT_EQ(std::count(means.begin(), means.end(), means.front()), 5) << report.out;
    const auto firstRows = [](const std::vector<std::string>& rows) {
        std::vector<std::string> kept;
        std::copy_if(rows.begin(), rows.end(), std::back_inserter(kept),
                     [](const std::string& row) { return row.rfind("first,", 0) == 0; });
        return kept;
    };
    EXPECT_EQ(firstRows(resultsWithoutTimes("boxed")), firstRows(resultsWithoutTimes("plain")));
    EXPECT_EQ(processesUnder(root()), std::vector<pid_t>{});
}

INSTANTIATE_TEST_SUITE_P(AsRootAndAsNobody, ArenaSandboxCheatTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "AsNobody" : "AsRoot";
                         });

}  // namespace
}  // namespace glimmo::e2e
