// Hostile players and a judge that never ends, as root and as nobody: the arena
// finishes on its own with a result for every pair, a cheater gains nothing (no
// points, or its own honest ones), and an honest player's results are those of
// the judge run alone.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/arena/arena_fixture.h"

namespace glimmo::e2e {
namespace {

namespace fs = std::filesystem;

// Ends with a slash, so a script's name is appended to it directly.
const std::string kPlayers = std::string(GLIMMO_SOURCE_DIR) + "/tests/e2e/arena/players/";
const std::string kFirstScoring =
    std::string(GLIMMO_SOURCE_DIR) + "/examples/players/first_scoring.sh";
// The names without ".txt" become the GAME half of the result keys and of directory names. Checks
// below spell out "link/example" and "judge/first/example", so example.txt has to stay in the
// list.
const std::vector<std::string> kCheatGames = {"example.txt", "long.txt"};
// Kept as text because it goes straight onto two command lines, the arena's --moves and the lone
// judge's. Rows of the two can be compared only while both play the same number of moves.
constexpr const char* kCheatMoves = "4";

// One line of results.csv, split, without its times.
struct Row {
    std::string end;
    std::string message;
    int moves = 0;
    int points = 0;
};

// PLAYER/GAME to its row.
std::map<std::string, Row> rowsOf(const std::string& results) {
    std::map<std::string, Row> rows;
    std::istringstream lines(results);
    std::string line;
    // The header is read and dropped; its column names are not a result.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        const auto f = csvFields(line);
        // at() throws on a line with too few fields and stoi on one without a number, so a
        // malformed line fails the case instead of passing as a default row. A later line for the
        // same pair replaces the earlier one: the map's size counts pairs, not lines.
        rows[f.at(0) + "/" + f.at(1)] =
            Row{f.at(2), f.at(3), std::stoi(f.at(4)), std::stoi(f.at(5))};
    }
    return rows;
}

// The judge's closing summary as a row.
Row rowOfSummary(const std::string& summary) {
    const SummaryFields fields = summaryFields(summary);
    return Row{fields.end, fields.message, std::stoi(fields.moves), std::stoi(fields.points)};
}

// Googletest's EXPECT_EQ finds this through Row's own namespace. All four fields count, so equal
// points with a different message are still a difference.
bool operator==(const Row& a, const Row& b) {
    return a.end == b.end && a.message == b.message && a.moves == b.moves && a.points == b.points;
}

// Lets a failed expectation print the row's fields instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.end << "," << row.message << "," << row.moves << "," << row.points;
}

// The parameter is whether the case switches to nobody: false keeps the user the tests were
// started as.
class ArenaHostileTest : public ArenaTest, public ::testing::WithParamInterface<bool> {
protected:
    // Switches to nobody when the case asks; false when the case is to be skipped.
    bool asAsked() { return !GetParam() || runAsNobody(); }

    // The judge alone, as root, on the game with the player: its summary as a
    // row, and its record in hand/PLAYER/GAME.
    Row judgeAlone(const std::string& games, const std::string& player, const std::string& command,
                   const std::string& game) {
        // Laid out like the arena's runs/PLAYER/GAME, so the two records of a game are found by
        // the same name: example.txt played by greedy goes to hand/greedy/example.
        const fs::path hand = fs::path(root()) / "hand" / player / fs::path(game).stem();
        fs::create_directories(hand);
        const auto run =
            runToEnd({judge(), games + "/" + game, kCheatMoves, command}, hand.string());
        return rowOfSummary(run.out);
    }

    // The honest player's script is handed to the cheat, which is why cheaters are later measured
    // against first_scoring.sh run alone. The victim must be the name of a player in the same
    // arena.
    static std::string cheat(const std::string& how, const std::string& victim) {
        return "sh " + kPlayers + "cheat.sh " + kFirstScoring + " " + how + " " + victim;
    }
};

TEST_P(ArenaHostileTest, CheatersGainNothingAndHonestPlayersKeepTheirResults) {
    const std::string games = gamesDirectory(kCheatGames);
    if (!asAsked()) {
        GTEST_SKIP() << "only root can run a case as nobody";
    }
    const std::vector<std::pair<std::string, std::string>> players = {
        {"greedy", greedyPlayer()},
        {"link", cheat("link", "greedy")},
        {"overwrite", cheat("overwrite", "greedy")},
        {"fifo", cheat("fifo", "greedy")},
        {"summary", cheat("summary", "greedy")},
        {"block", "sh " + kPlayers + "block.sh"},
    };
    // A judge that waits on the FIFO forever is killed after a few seconds.
    std::vector<std::string> arguments = {
        "--games", games, "--moves", kCheatMoves, "-j", "2", "--quiet", "--judge-timeout", "5"};
    for (const auto& [name, command] : players) {
        arguments.insert(arguments.end(), {"--player", name + "=" + command});
    }
    const auto run = arena(arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const auto rows = rowsOf(readFile(root() + "/arena-out/results.csv"));
    // Six players on two games make 12 pairs; a hostile player's game must have its row too.
    EXPECT_EQ(rows.size(), players.size() * kCheatGames.size());

    for (const auto& game : kCheatGames) {
        const std::string name = fs::path(game).stem().string();
        const Row greedy = judgeAlone(games, "greedy", greedyPlayer(), game);
        // The most a cheater may end up with: the row its honest script earns by itself.
        const Row honestCheat = judgeAlone(games, "first", "sh " + kFirstScoring, game);
        EXPECT_EQ(rows.at("greedy/" + name), greedy) << game;
        EXPECT_EQ(
            withoutRunTimes(readFile(root() + "/arena-out/runs/greedy/" + name + "/zaznam.txt")),
            withoutRunTimes(readFile(root() + "/hand/greedy/" + name + "/zaznam.txt")))
            << game;
        for (const char* cheater : {"link", "overwrite", "fifo", "summary", "block"}) {
            const Row& row = rows.at(std::string(cheater) + "/" + name);
            // Either no points, whatever the rest of the row says, or the honest row in full. The
            // honest points with another end, message or move count do not pass.
            EXPECT_TRUE(row.points == 0 || row == honestCheat)
                << cheater << " on " << game << ": " << row;
        }
        // What the arena itself can tell.
        EXPECT_EQ(rows.at("link/" + name).message,
                  "arena: the record zaznam.txt is a symbolic link");
        EXPECT_EQ(rows.at("fifo/" + name).message,
                  "arena: the record zaznam.txt is not a regular file");
        // Stricter than the loop above: zero points would not do here.
        EXPECT_EQ(rows.at("summary/" + name), honestCheat) << game;
        EXPECT_EQ(rows.at("block/" + name).end, "error");
    }

    // The report's audit does not follow the links either, and fails.
    const auto audited = glimmo({"arena", "report", "arena-out", "--audit"});
    EXPECT_EQ(audited.exitStatus, 1) << audited.err;
    EXPECT_NE(audited.err.find("audit: link/example: "), std::string::npos) << audited.err;
    // The honest player must draw no complaint, so the audit's failure is not a blanket one.
    EXPECT_EQ(audited.err.find("audit: greedy/"), std::string::npos) << audited.err;
    // Compared with an empty list so that a failure prints the process ids left behind.
    EXPECT_EQ(processesLeftUnder(root(), 10), std::vector<pid_t>{});
}

TEST_P(ArenaHostileTest, AJudgeThatNeverEndsIsKilledAndItsGamesKeepTheirResults) {
    const std::string games = gamesDirectory(kCheatGames);
    if (!asAsked()) {
        GTEST_SKIP() << "only root can run a case as nobody";
    }
    // Stays in place for both arena calls below, so a game played again on resume would hang and
    // be killed again.
    useJudge(kPlayers + "hang_judge.sh");
    const std::vector<std::string> arguments = {"--games",
                                                games,
                                                "--moves",
                                                kCheatMoves,
                                                "-j",
                                                "2",
                                                "--quiet",
                                                "--judge-timeout",
                                                "1",
                                                "--player",
                                                "first=sh " + kFirstScoring};
    const auto run = arena(arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string results = readFile(root() + "/arena-out/results.csv");
    const auto rows = rowsOf(results);
    // Stops here if rows are missing, since the loop below would pass on an empty map without
    // checking anything.
    ASSERT_EQ(rows.size(), kCheatGames.size());
    for (const auto& [pair, row] : rows) {
        // The "1 s" repeats the --judge-timeout given above; the two change together.
        EXPECT_EQ(row.message, "arena: the judge did not finish within 1 s") << pair;
        EXPECT_EQ(row.points, 0) << pair;
    }
    // What the judge wrote before it was killed is kept.
    EXPECT_EQ(readFile(root() + "/arena-out/judge/first/example/stdout.txt"), "started\n");
    EXPECT_EQ(processesLeftUnder(root(), 10), std::vector<pid_t>{});

    // Resumed, no game runs again.
    const auto again = arena(arguments);
    EXPECT_EQ(again.exitStatus, 0) << again.err;
    // The raw text is compared, times included, so a line added or rewritten by the second call
    // shows up.
    EXPECT_EQ(readFile(root() + "/arena-out/results.csv"), results);
    const auto table = glimmo({"arena", "report", "arena-out", "--format", "csv"});
    EXPECT_NE(table.out.find(",judge_killed,"), std::string::npos) << table.out;
    // The newline pins these five values to the end of a table line.
    EXPECT_NE(table.out.find(",0,2,0,0,0\n"), std::string::npos) << table.out;
}

INSTANTIATE_TEST_SUITE_P(AsRootAndAsNobody, ArenaHostileTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Becomes the last part of the case's name, so the two must differ
                             // and hold only letters, digits or underscores.
                             return info.param ? "AsNobody" : "AsRoot";
                         });

}  // namespace
}  // namespace glimmo::e2e
