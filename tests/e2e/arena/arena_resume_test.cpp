// Resuming an arena to play more than the games without a result: players
// that join late, --rerun of a player and --retry-errors. Each plays exactly
// what it names, appends its results to results.csv (every earlier line kept
// as it was), and the last result of each game stands.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/arena/arena_fixture.h"
#include "support/numbers_in_text.h"

namespace glimmo::e2e {
namespace {

namespace fs = std::filesystem;

class ArenaResumeTest : public ArenaTest {
protected:
    void SetUp() override {
        ArenaTest::SetUp();
        games_ = gamesDirectory({"example.txt", "long.txt", "cascade.txt"});
    }

    // `glimmo arena` of these games and moves with the given players and more,
    // into `out`; it must end well.
    void play(const std::string& out, const std::vector<std::string>& players,
              const std::vector<std::string>& more = {}) {
        std::vector<std::string> arguments = {"--games", games_,      "--moves", "4",
                                              "--quiet", "--no-html", "--out",   out};
        for (const auto& player : players) {
            arguments.insert(arguments.end(), {"--player", player});
        }
        arguments.insert(arguments.end(), more.begin(), more.end());
        const auto run = arena(arguments);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
    }

    static std::vector<std::string> playersOf(const std::vector<std::string>& lines) {
        std::vector<std::string> players;
        for (const auto& line : lines) {
            players.push_back(line.substr(0, line.find(',')));
        }
        return players;
    }

    std::string games_;
    std::string first_ = "first=" + firstScoringPlayer();
    std::string greedy_ = "greedy=" + greedyPlayer();
};

// A player that joins the shards of an arena plays only its own games, each
// game in one shard: every shard's share of the earlier games is as it was.
// Before every shard has it, the report of the shards counts its other games
// as missing; after, the shards equal an arena that had it from the start.
TEST_F(ArenaResumeTest, ALatePlayerPlaysOnlyItsGamesAndShardsKeepTheirShares) {
    const std::string late = "late=" + testPlayer("answer.sh", "1 1 1 2");
    play("whole", {first_, greedy_, late});
    std::vector<std::string> before;
    for (const char* shard : {"0/2", "1/2"}) {
        const std::string out = std::string("shard-") + shard[0];
        play(out, {first_, greedy_}, {"--shard", shard});
        before.push_back(readFile(root() + "/" + out + "/results.csv"));
    }

    play("shard-0", {late, greedy_, first_}, {"--shard", "0/2"});  // in any order
    const auto added0 = linesAddedTo(root() + "/shard-0", before[0]);
    EXPECT_FALSE(added0.empty());
    const auto missing = glimmo({"arena", "report", "shard-0", "shard-1"});
    EXPECT_EQ(missing.exitStatus, 0) << missing.err;
    EXPECT_NE(missing.err.find(std::to_string(3 - added0.size()) +
                               " of the arena's games have no result yet"),
              std::string::npos)
        << missing.err;

    play("shard-1", {first_, greedy_, late}, {"--shard", "1/2"});
    const auto added1 = linesAddedTo(root() + "/shard-1", before[1]);
    auto added = added0;
    added.insert(added.end(), added1.begin(), added1.end());
    EXPECT_EQ(playersOf(added), std::vector<std::string>(3, "late"));
    auto standing = standingResultsWithoutTimes(root() + "/shard-0");
    const auto other = standingResultsWithoutTimes(root() + "/shard-1");
    standing.insert(standing.end(), other.begin(), other.end());
    std::sort(standing.begin(), standing.end());
    EXPECT_EQ(standing, resultsWithoutTimes(root() + "/whole"));
    const auto report = glimmo({"arena", "report", "shard-0", "shard-1", "--format", "csv"});
    EXPECT_EQ(report.exitStatus, 0) << report.err;
    EXPECT_EQ(report.err, "");
}

// --rerun plays every game of the player named again, with its new command,
// and no other; the new results stand in the report. Without --rerun the new
// command is refused; a resume after the rerun plays nothing more.
TEST_F(ArenaResumeTest, ARerunPlaysAllOfOnePlayersGamesAgainWithItsNewCommand) {
    const std::string mended = "first=" + testPlayer("answer.sh", "1 1 1 2");
    play("mended", {mended, greedy_});
    play("out", {first_, greedy_});
    const std::string before = readFile(root() + "/out/results.csv");

    play("out", {mended, greedy_}, {"--rerun", "first"});
    const auto added = linesAddedTo(root() + "/out", before);
    EXPECT_EQ(playersOf(added), std::vector<std::string>(3, "first"));
    EXPECT_EQ(standingResultsWithoutTimes(root() + "/out"),
              resultsWithoutTimes(root() + "/mended"));
    EXPECT_NE(readFile(root() + "/out/arena.json").find("\"rerun\": 1,"), std::string::npos);
    // The reports, but for the players' run times.
    const auto table = [this](const std::string& out) {
        return test_support::replaceNumbers(
            glimmo({"arena", "report", out, "--format", "json"}).out, "\"max_run_ms\": ", ",", "#");
    };
    EXPECT_EQ(table("out"), table("mended"));

    const std::string rerun = readFile(root() + "/out/results.csv");
    play("out", {mended, greedy_});
    EXPECT_EQ(readFile(root() + "/out/results.csv"), rerun);
    const auto refused = arena({"--games", games_, "--moves", "4", "--out", "out", "--player",
                                first_, "--player", greedy_});
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_NE(refused.err.find("give --rerun first"), std::string::npos) << refused.err;
}

// --retry-errors plays again exactly the games whose result is one of the
// arena's own errors (here a record that is a FIFO), not those that the
// judge ended in an error of the player's (no vystup.txt).
TEST_F(ArenaResumeTest, RetryErrorsPlaysAgainTheGamesThatEndedInTheArenasOwnErrors) {
    fs::create_directories(root() + "/markers");
    const std::string flaky =
        "flaky=" + testPlayer("flaky.sh", root() + "/markers " + firstScoringPlayer());
    const std::string silent = "silent=" + testPlayer("silent.sh");
    play("fair", {"flaky=" + firstScoringPlayer(), silent, first_});
    play("out", {flaky, silent, first_});
    const auto once = resultsWithoutTimes(root() + "/out");
    EXPECT_EQ(std::count_if(once.begin(), once.end(),
                            [](const std::string& line) {
                                return line.rfind("flaky,", 0) == 0 &&
                                       line.find(",error,arena: the record ") != std::string::npos;
                            }),
              3)
        << ::testing::PrintToString(once);
    const std::string before = readFile(root() + "/out/results.csv");

    play("out", {flaky, silent, first_}, {"--retry-errors"});
    EXPECT_EQ(playersOf(linesAddedTo(root() + "/out", before)),
              std::vector<std::string>(3, "flaky"));
    EXPECT_EQ(standingResultsWithoutTimes(root() + "/out"), resultsWithoutTimes(root() + "/fair"));
    const std::string retried = readFile(root() + "/out/results.csv");
    play("out", {flaky, silent, first_}, {"--retry-errors"});
    EXPECT_EQ(readFile(root() + "/out/results.csv"), retried);
    const auto errors = glimmo({"arena", "report", "out", "--errors"});
    EXPECT_EQ(errors.out.find("flaky"), std::string::npos) << errors.out;
    EXPECT_NE(errors.out.find("silent on cascade: no-output"), std::string::npos) << errors.out;
}

}  // namespace
}  // namespace glimmo::e2e
