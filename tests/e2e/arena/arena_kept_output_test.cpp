// glimmo arena --keep-output: each turn's start of the player's output kept
// where the player cannot write, indexed by turn, within its bounds against a
// player that floods its output, with the game's result unchanged; without the
// sandbox and with it, as root and as nobody.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/arena/arena_fixture.h"
#include "sandbox/turn_output_limits.h"

namespace glimmo::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kMoves = 40;
// Far more than a turn keeps, every turn: the game's bound is reached.
constexpr int kFloodBytes = 100000;

struct KeptTurn {
    long movesLeft = 0;
    std::string output;
    unsigned long long outputLength = 0;
    std::string errors;
    unsigned long long errorsLength = 0;
};

// The entries of a kept turn output file.
std::vector<KeptTurn> keptTurns(const std::string& bytes) {
    std::vector<KeptTurn> turns;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t end = bytes.find('\n', at);
        std::istringstream header(bytes.substr(at, end - at));
        std::string word;
        KeptTurn turn;
        std::size_t outputKept = 0;
        std::size_t errorsKept = 0;
        EXPECT_TRUE(header >> word >> turn.movesLeft >> outputKept >> turn.outputLength >>
                    errorsKept >> turn.errorsLength)
            << bytes.substr(at, 80);
        EXPECT_EQ(word, "turn");
        turn.output = bytes.substr(end + 1, outputKept);
        turn.errors = bytes.substr(end + 1 + outputKept, errorsKept);
        at = end + 1 + outputKept + errorsKept;
        turns.push_back(turn);
        if (header.fail()) {
            break;
        }
    }
    return turns;
}

// Sandboxed or not; as root or as nobody.
struct KeptOutputCase {
    bool sandboxed;
    bool asNobody;
};

class ArenaKeptOutputTest : public ArenaTest,
                            public ::testing::WithParamInterface<KeptOutputCase> {};

TEST_P(ArenaKeptOutputTest, EachTurnsOutputWithinItsBoundsAndResultsUnchanged) {
    if (GetParam().sandboxed && !whyNoSandbox().empty()) {
        GTEST_SKIP() << whyNoSandbox();
    }
    const std::string games = gamesDirectory({"long.txt"});
    if (GetParam().asNobody && !runAsNobody()) {
        GTEST_SKIP() << "only root can run a case as nobody";
    }
    std::vector<std::string> arguments = {
        "--games",
        games,
        "--moves",
        std::to_string(kMoves),
        "--quiet",
        "--no-html",
        "--keep-output",
        "--player",
        "greedy=" + greedyPlayer(),
        "--player",
        "flood=" + testPlayer("flood.sh", std::to_string(kFloodBytes) + " " + greedyPlayer()),
        "--player",
        "talk=" + testPlayer("odd_turns_talk.sh", greedyPlayer())};
    if (GetParam().sandboxed) {
        arguments.push_back("--sandbox");
    }
    const auto run = arena(arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.err;

    // The same games and points: keeping changes no result.
    std::map<std::string, std::string> pointsOf;
    for (const std::string& line : resultsWithoutTimes("arena-out")) {
        const std::string player = line.substr(0, line.find(','));
        pointsOf[player] = line.substr(line.find(',') + 1);
    }
    EXPECT_EQ(pointsOf["flood"], pointsOf["greedy"]);
    EXPECT_EQ(pointsOf["talk"], pointsOf["greedy"]);

    // A flood: the first bytes of each turn, until the game's bound.
    const fs::path kept = fs::path("arena-out/judge");
    const std::string flood = readFile((kept / "flood/long/turn_output.txt").string());
    EXPECT_LE(flood.size(), GLIMMO_GAME_OUTPUT_LIMIT);
    EXPECT_GT(flood.size(), GLIMMO_GAME_OUTPUT_LIMIT - 2 * GLIMMO_TURN_OUTPUT_LIMIT - 100);
    const auto floods = keptTurns(flood);
    ASSERT_GE(floods.size(), 30u);
    for (std::size_t i = 0; i + 1 < floods.size(); ++i) {
        EXPECT_EQ(floods[i].movesLeft, kMoves - static_cast<long>(i));
        EXPECT_EQ(floods[i].output, std::string(GLIMMO_TURN_OUTPUT_LIMIT, '\0'));
        EXPECT_EQ(floods[i].outputLength, kFloodBytes + 1ull);
        EXPECT_EQ(floods[i].errors, std::string(GLIMMO_TURN_OUTPUT_LIMIT, '\0'));
        EXPECT_EQ(floods[i].errorsLength, kFloodBytes + 1ull);
    }

    // At each odd turn what it said, at the others nothing.
    const auto talks = keptTurns(readFile((kept / "talk/long/turn_output.txt").string()));
    ASSERT_EQ(talks.size(), static_cast<std::size_t>(kMoves / 2));
    for (std::size_t i = 0; i < talks.size(); ++i) {
        const long turn = 2 * static_cast<long>(i) + 1;
        EXPECT_EQ(talks[i].movesLeft, kMoves - turn + 1);
        EXPECT_EQ(talks[i].errors, "turn " + std::to_string(turn) + "\n");
        EXPECT_EQ(talks[i].output, "");
    }
    EXPECT_FALSE(fs::exists(kept / "greedy/long/turn_output.txt"));
    EXPECT_FALSE(fs::exists("arena-out/runs/flood/long/turn_output.txt"));
    EXPECT_NE(readFile("arena-out/arena.json").find("\"keep_output\": true"), std::string::npos);
    EXPECT_EQ(processesUnder(root()), std::vector<pid_t>{});
}

INSTANTIATE_TEST_SUITE_P(Forms, ArenaKeptOutputTest,
                         ::testing::Values(KeptOutputCase{false, false},
                                           KeptOutputCase{true, false}, KeptOutputCase{false, true},
                                           KeptOutputCase{true, true}),
                         [](const auto& info) {
                             return std::string(info.param.sandboxed ? "Sandboxed" : "Plain") +
                                    (info.param.asNobody ? "AsNobody" : "AsCaller");
                         });

}  // namespace
}  // namespace glimmo::e2e
