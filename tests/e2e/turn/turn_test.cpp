// The built `glimmo turn` on records that the built glimmo_judge writes for
// real players: every turn of a long game shown again byte for byte and
// answered as recorded, a player whose moves do not follow from the board
// caught, a record of another game refused with the audit's message, what a
// player writes and answers shown, and bad command lines.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/judge_process.h"
#include "support/scratch_directory.h"

namespace glimmo::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kE2e = GLIMMO_E2E_DIR;
const std::string kLongGame = kE2e + "/../../examples/games/long.txt";
const std::string kAlternating = kE2e + "/games/alternating.txt";
const std::string kWorkedExample = kE2e + "/games/worked_example.txt";
const std::string kKeepInput = "sh '" + kE2e + "/players/keep_input.sh'";
const std::string kFirstScoring = "sh '" + kE2e + "/../../examples/players/first_scoring.sh'";

std::string greedy() {
    const std::string program = "'" + std::string(GLIMMO_GREEDY_PATH) + "'";
    const std::string emulator = GLIMMO_EMULATOR;
    return emulator.empty() ? program : emulator + " " + program;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

class GlimmoTurn : public ScratchDirectoryTest {
protected:
    JudgeRun judge(const std::string& game, int moves, const std::string& player) {
        return runProgram(GLIMMO_EMULATOR, GLIMMO_JUDGE_PATH, {game, std::to_string(moves), player},
                          directory().string(), directory().string());
    }
    JudgeRun glimmo(std::vector<std::string> arguments) {
        return runProgram(GLIMMO_EMULATOR, GLIMMO_PATH, arguments, directory().string(),
                          directory().string());
    }
    JudgeRun turn(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"turn"});
        return glimmo(arguments);
    }
    // A player that keeps each vstup.txt it is shown in `keep`, then plays greedily.
    std::string keepingGreedy(const std::string& keep) {
        fs::create_directory(directory() / keep);
        return kKeepInput + " '" + (directory() / keep).string() + "' " + greedy();
    }
};

// Each turn's vstup.txt of a game of 200 moves (fewer where the programs are
// slow) is written again byte for byte as the judge wrote it, and the greedy
// player, run on it, answers the recorded move.
TEST_F(GlimmoTurn, EveryTurnOfALongGreedyGameAsRecorded) {
    constexpr int kMoves = GLIMMO_EVERY_TURN_MOVES;
    ASSERT_EQ(judge(kLongGame, kMoves, keepingGreedy("shown")).exitStatus, 0);
    const JudgeRun all = turn(
        {kLongGame, "zaznam.txt", "--all", "--dir", "again", "--", keepingGreedy("again_shown")});
    EXPECT_EQ(all.exitStatus, 0) << all.out << all.err;
    const auto lines = linesOf(all.out);
    ASSERT_EQ(lines.size(), kMoves + 2u) << all.out;
    EXPECT_EQ(lines.front(), "in " + (directory() / "again").string());
    EXPECT_EQ(lines.back(), "every turn's move as recorded");
    for (int n = 1; n <= kMoves; ++n) {
        const std::string name = "/" + std::to_string(n);
        EXPECT_EQ(readFile("again_shown" + name), readFile("shown" + name)) << "turn " << n;
        EXPECT_EQ(lines[static_cast<std::size_t>(n)].rfind("turn " + std::to_string(n) + ": ", 0),
                  0u);
    }
    for (const int n : {1, kMoves / 2 + 1, kMoves}) {
        const std::string dir = "turn" + std::to_string(n);
        const JudgeRun one =
            turn({kLongGame, "zaznam.txt", std::to_string(n), "--dir", dir, "--", greedy()});
        EXPECT_EQ(one.exitStatus, 0) << one.out << one.err;
        EXPECT_NE(one.out.find("\nthe same move as recorded\n"), std::string::npos) << one.out;
        EXPECT_EQ(readFile(dir + "/vstup.txt"), readFile("shown/" + std::to_string(n)));
    }
    // Without a command, vstup.txt alone.
    const JudgeRun written = turn({kLongGame, "zaznam.txt", "7", "--dir", "only"});
    EXPECT_EQ(written.exitStatus, 0) << written.err;
    EXPECT_EQ(written.out,
              "turn 7: vstup.txt written in " + (directory() / "only").string() + "\n");
    EXPECT_EQ(readFile("only/vstup.txt"), readFile("shown/7"));
    EXPECT_FALSE(fs::exists(directory() / "only" / "vystup.txt"));
}

// A player that flips a coin between two players each turn: over 60 turns it
// strays from its recorded moves, and --all names the turns.
TEST_F(GlimmoTurn, AllCatchesAPlayerThatDoesNotDecideFromTheBoard) {
    const std::string player =
        "sh '" + kE2e + "/players/coin_flip.sh' \"" + greedy() + "\" \"" + kFirstScoring + "\"";
    ASSERT_EQ(judge(kLongGame, 60, player).exitStatus, 0);
    const JudgeRun all = turn({kLongGame, "zaznam.txt", "--all", "--", player});
    EXPECT_EQ(all.exitStatus, 1) << all.out << all.err;
    const auto lines = linesOf(all.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("turns whose move differs: ", 0), 0u) << lines.back();
}

// A record of another game, or none, is refused with the audit's own words.
TEST_F(GlimmoTurn, ARecordOfAnotherGameIsRefusedWithTheAuditsMessage) {
    ASSERT_EQ(judge(kAlternating, 5, kFirstScoring).exitStatus, 0);
    const JudgeRun audit = glimmo({"audit", kLongGame, "zaznam.txt"});
    ASSERT_EQ(audit.exitStatus, 1);
    const JudgeRun refused = turn({kLongGame, "zaznam.txt", "1", "--dir", "d", "--", "touch ran"});
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "glimmo turn: " + audit.out);
    EXPECT_FALSE(fs::exists(directory() / "d" / "ran"));

    const JudgeRun missing = turn({kLongGame, "no_such_record.txt", "1"});
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_EQ(
        missing.err,
        "glimmo turn: cannot read no_such_record.txt: it does not exist or is not readable\n");
}

TEST_F(GlimmoTurn, BadCommandLines) {
    ASSERT_EQ(judge(kAlternating, 3, kFirstScoring).exitStatus, 0);
    const std::vector<std::vector<std::string>> cases = {
        {"0", "--", "true"},
        {"4", "--", "true"},
        {"x"},
        {},
        {"--all"},
        {"1", "--time-limit", "0", "--", "true"},
        {"--sandbox", "1"},
        {"1", "--memory", "64", "--", "true"},
    };
    for (auto arguments : cases) {
        arguments.insert(arguments.begin(), {kAlternating, "zaznam.txt"});
        const JudgeRun run = turn(arguments);
        EXPECT_EQ(run.exitStatus, 2) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_EQ(run.err.rfind("glimmo turn: ", 0), 0u) << run.err;
    }
    EXPECT_EQ(turn({kAlternating, "zaznam.txt", "4", "--", "true"}).err,
              "glimmo turn: N: 4 is not allowed: the record holds 3 turns: give a whole number "
              "from 1 to 3. See 'glimmo turn --help'.\n");
}

// What the player wrote, escaped line by line, and what its answer is worth:
// the judge's messages in Czech with their English gloss.
TEST_F(GlimmoTurn, ShowsWhatThePlayerWroteAndWhatItsMoveIsWorth) {
    ASSERT_EQ(judge(kWorkedExample, 1, "echo '3 8 4 8' > vystup.txt").exitStatus, 0);
    const struct {
        std::vector<std::string> options;
        std::string player;
        int status;
        std::vector<std::string> shown;
    } cases[] = {
        {{},
         "echo out; printf 'two\\tparts\\n\\033[31m' >&2; echo '3 8 4 8' > vystup.txt",
         0,
         {"standard output (4 bytes):\n  | out\n", "standard error (15 bytes):\n",
          "  | two\\tparts\n  | \\x1b[31m\n", "move now:      3 8 4 8, scores 6\n",
          "move recorded: 3 8 4 8, scored 6\n", "the same move as recorded\n"}},
        {{},
         "echo '1 1 1 2' > vystup.txt",
         1,
         {"standard output: nothing\n",
          "move now:      1 1 1 2: Zvoleny tah nevytvori zadnou stejnobarevnou trojici v rade! "
          "(English: The chosen move makes no triple of one colour in a line!)\n",
          "a move other than recorded\n"}},
        {{},
         "echo '9 8 4 8' > vystup.txt",
         1,
         {"move now:      no move: Popis tahu obsahuje neplatnou souradnici sloupce '9'! "
          "(English: The move holds the invalid column '9'!)\n"}},
        {{},
         "exit 3",
         1,
         {"run: ", " ms, exit status 3\n",
          "move now:      no move: Nelze otevrit soubor vystup.txt, zvoleny prikaz ho "
          "nevytvoril! (English: Cannot open the file vystup.txt: the chosen command did not "
          "make it!)\n"}},
        {{"--time-limit", "100"},
         "sleep 30 & echo '3 8 4 8' > vystup.txt; wait",
         1,
         {"run: killed at the time limit after ",
          "move now:      no move: the run was killed at the time limit\n"}},
        {{},
         "head -c 100000 /dev/zero; echo '3 8 4 8' > vystup.txt",
         0,
         {"standard output (100000 bytes, the first 4096 shown):\n"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {kWorkedExample, "zaznam.txt", "1", "--dir", "d"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), {"--", c.player});
        const JudgeRun run = turn(arguments);
        EXPECT_EQ(run.exitStatus, c.status) << c.player << "\n" << run.out << run.err;
        for (const auto& part : c.shown) {
            EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n---\n" << run.out;
        }
    }
}

}  // namespace
}  // namespace glimmo::e2e
