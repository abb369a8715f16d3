// The built glimmo replay on records that the built glimmo_judge writes for real
// player programs: the page written and named, the text of turns byte for byte,
// and refusals (a changed record, files that cannot be used, bad options) with
// their exit statuses, leaving no page behind.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/judge_process.h"
#include "support/numbers_in_text.h"

namespace glimmo::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kE2e = GLIMMO_E2E_DIR;
// Built from kE2e, so it must stay defined after it: within one file, such constants are
// initialised from top to bottom.
const std::string kExamples = kE2e + "/../../examples";

// Each test gets its own fixture object and so a fresh scratch directory. play() comes first: it
// leaves hra.txt and zaznam.txt in game(), where replay() then runs and can name them by relative
// path. The captured stdout and stderr go to root(), one level up, so they never mix with the
// files in game().
class ReplayE2eTest : public ::testing::Test {
protected:
    fs::path game() const { return scratch_.game(); }  // the working directory
    std::string file(const std::string& name) const { return (game() / name).string(); }

    // Plays `gameFile` (copied in as hra.txt) with the judge; the record's run
    // times are then set to 7 ms, so that the text of a turn is always the same.
    void play(const std::string& gameFile, const std::string& moves, const std::string& player) {
        // copy_file throws when the target exists, so a test can call play() only once.
        fs::copy_file(gameFile, game() / "hra.txt");
        const JudgeRun judge =
            runProgram(GLIMMO_EMULATOR, GLIMMO_JUDGE_PATH, {"hra.txt", moves, player},
                       game().string(), scratch_.root().string());
        ASSERT_EQ(judge.exitStatus, 0) << judge.err;
        // The file is read completely before writeFile replaces it. For example, "dobehla za 153
        // ms" becomes "dobehla za 7 ms", which the replay shows as "Run time: 7 ms" in
        // kExampleText.
        writeFile(file("zaznam.txt"), test_support::replaceNumbers(readFile(file("zaznam.txt")),
                                                                   "dobehla za ", "ms", "7"));
    }
    JudgeRun replay(std::vector<std::string> arguments) {
        // The subcommand goes in front, so {"hra.txt", "zaznam.txt"} runs as "replay hra.txt
        // zaznam.txt". The vector is taken by value, which leaves the caller's list as it was.
        arguments.insert(arguments.begin(), "replay");
        return runProgram(GLIMMO_EMULATOR, GLIMMO_PATH, arguments, game().string(),
                          scratch_.root().string());
    }
    // The whole command is one argument to the judge. The inner single quotes keep a path with
    // spaces together as one word when a shell splits the command.
    std::string firstScoring() const { return "sh '" + kExamples + "/players/first_scoring.sh'"; }

private:
    ScratchDirectory scratch_{"glimmo_replay_e2e"};
};

TEST_F(ReplayE2eTest, WritesOneSelfContainedPageAndNamesIt) {
    // One played game serves all the cases below, and their pages stay in game() for the title
    // checks after the loop.
    play(kExamples + "/games/cascade.txt", "3", firstScoring());
    struct Case {
        std::vector<std::string> options;
        std::string page;
    };
    // A missing directory of the page is made, as glimmo gen --out makes its own.
    for (const Case& c : {Case{{}, "replay.html"}, Case{{"-o", "sub/dir.html"}, "sub/dir.html"},
                          Case{{"-o", "new/deeper/page.html"}, "new/deeper/page.html"},
                          Case{{"--output", "x.html", "--title", "<b>&"}, "x.html"}}) {
        // Only "sub" is made here, and repeating it is harmless. "new/deeper" is left out on
        // purpose, since its case expects the replay to create it.
        fs::create_directories(game() / "sub");
        std::vector<std::string> arguments = {"hra.txt", "zaznam.txt"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const JudgeRun run = replay(arguments);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        // The printed name is the path just as the option gave it, relative to the working
        // directory, or replay.html without an option.
        EXPECT_EQ(run.out, c.page + "\n");
        EXPECT_EQ(run.err, "");
        const std::string page = readFile(file(c.page));
        // With start position 0, rfind can match only at the very beginning, so this is a
        // starts-with test that does not scan the page.
        EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
        // This is a plain substring search over the whole page, so these strings may not occur in
        // its scripts or text either.
        for (const char* loads : {"src=", "url(", "@import", "<link", "<iframe", "fetch("}) {
            EXPECT_EQ(page.find(loads), std::string::npos) << loads;  // nothing from elsewhere
        }
        // Masking leaves others_read only if that bit is set; the remaining permission bits are
        // not checked.
        EXPECT_EQ(fs::status(file(c.page)).permissions() & fs::perms::others_read,
                  fs::perms::others_read);
    }
    // The title given as "<b>&" must arrive escaped, or it would become markup in the page.
    EXPECT_NE(readFile(file("x.html")).find("<title>&lt;b&gt;&amp;</title>"), std::string::npos);
    EXPECT_NE(readFile(file("replay.html")).find("<title>Replay of hra.txt</title>"),
              std::string::npos);
    // The title names the game file, never the directories of this machine it lies in.
    ASSERT_EQ(replay({file("hra.txt"), "zaznam.txt", "-o", "whole.html"}).exitStatus, 0);
    EXPECT_NE(readFile(file("whole.html")).find("<title>Replay of hra.txt</title>"),
              std::string::npos);
}

// example.txt: one scoring exchange, then none is left.
const char* const kExampleText =
    "Turn 1, moves left: 3\n"
    "    1  2  3  4  5  6  7  8\n"
    " 1 (1) 2  2  4  1  2  3  4\n"
    " 2 (2) 3  4  1  2  3  4  1\n"
    " 3  3  4  1  2  3  4  1  2\n"
    " 4  4  1  2  3  4  1  2  3\n"
    " 5  1  2  3  4  1  2  3  4\n"
    " 6  2  3  4  1  2  3  4  1\n"
    " 7  3  4  1  2  3  4  1  2\n"
    " 8  4  1  2  3  4  1  2  3\n"
    "Run time: 7 ms\n"
    "Move: 1 1 1 2 (row 1 column 1 with row 2 column 1)\n"
    "Wave 1: 1 triple, 3 points (after the exchange)\n"
    "    1  2  3  4  5  6  7  8\n"
    " 1 [2][2][2] 4  1  2  3  4\n"
    " 2  1  3  4  1  2  3  4  1\n"
    " 3  3  4  1  2  3  4  1  2\n"
    " 4  4  1  2  3  4  1  2  3\n"
    " 5  1  2  3  4  1  2  3  4\n"
    " 6  2  3  4  1  2  3  4  1\n"
    " 7  3  4  1  2  3  4  1  2\n"
    " 8  4  1  2  3  4  1  2  3\n"
    "After wave 1:\n"
    "    1  2  3  4  5  6  7  8\n"
    " 1  1  2  3  4  1  2  3  4\n"
    " 2  1  3  4  1  2  3  4  1\n"
    " 3  3  4  1  2  3  4  1  2\n"
    " 4  4  1  2  3  4  1  2  3\n"
    " 5  1  2  3  4  1  2  3  4\n"
    " 6  2  3  4  1  2  3  4  1\n"
    " 7  3  4  1  2  3  4  1  2\n"
    " 8  4  1  2  3  4  1  2  3\n"
    "Points: 3, total: 3\n"
    "\n"
    "Hra byla ukoncena, protoze nejsou k dispozici zadne platne tahy. (English: The game ended "
    "because no valid moves are left.)\n"
    "Moves played: 1, points: 3\n";

TEST_F(ReplayE2eTest, TextOfEveryTurnOrOneWithoutColourOutsideATerminal) {
    play(kExamples + "/games/example.txt", "3", firstScoring());
    // Both option lists share one expected text because the game, though allowed 3 moves, ends
    // after its first: turn 1 is the whole record, closing lines included.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--text"}, std::vector<std::string>{"--text", "--turn", "1"}}) {
        std::vector<std::string> arguments = {"hra.txt", "zaznam.txt"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const JudgeRun run = replay(arguments);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        // runProgram sends standard output to a file, not a terminal, so a colour sequence would
        // show up here as a difference.
        EXPECT_EQ(run.out, kExampleText);
        EXPECT_EQ(run.err, "");
    }
    EXPECT_FALSE(fs::exists(file("replay.html")));
}

TEST_F(ReplayE2eTest, RefusalsWriteNothing) {
    play(kExamples + "/games/cascade.txt", "3", firstScoring());
    std::string changed = readFile(file("zaznam.txt"));
    // Swapping the last two digits keeps the length at 8, so only this line differs from the real
    // record. The game must contain "12341234": otherwise find returns npos and replace throws.
    changed.replace(changed.find("12341234"), 8, "12341243");  // line 2, the first board line
    writeFile(file("changed.txt"), changed);
    writeFile(file("bad_game.txt"), "1234\n");
    // Several cases name this existing file as their page; its content shows at the end whether a
    // refusal touched it.
    writeFile(file("kept.html"), "kept");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        // An empty string means the wording is not compared, only that the message is a single
        // line.
        std::string err;
    };
    // Status 1 is for a readable record that contradicts the game, 2 for input or options that
    // cannot be used. The range "turns 1 to 3" follows from the 3 moves given to play(), so
    // changing that number changes the message. In "page under a file", hra.txt is a regular file,
    // so no directory can be made at that path.
    const Case cases[] = {
        {"changed record",
         {"hra.txt", "changed.txt", "-o", "kept.html"},
         1,
         "glimmo replay: changed.txt:2: expected '12341234', found '12341243'\n"},
        {"changed record, text",
         {"hra.txt", "changed.txt", "--text"},
         1,
         "glimmo replay: changed.txt:2: expected '12341234', found '12341243'\n"},
        {"missing record",
         {"hra.txt", "nope.txt", "-o", "kept.html"},
         2,
         "glimmo replay: cannot read nope.txt: it does not exist or is not readable\n"},
        {"bad game",
         {"bad_game.txt", "zaznam.txt", "-o", "kept.html"},
         2,
         "glimmo replay: bad_game.txt: Radek 1 hraci plochy neobsahuje 8 znaku! (English: Line 1 "
         "of the board does not hold 8 characters!)\n"},
        {"turn not in the record",
         {"hra.txt", "zaznam.txt", "--text", "--turn", "4"},
         2,
         "glimmo replay: the record holds turns 1 to 3, not turn 4\n"},
        {"page under a file",
         {"hra.txt", "zaznam.txt", "-o", "hra.txt/page.html"},
         2,
         "glimmo replay: cannot create directories 'hra.txt': Not a directory\n"},
        {"turn 0", {"hra.txt", "zaznam.txt", "--text", "--turn", "0"}, 2, ""},
        {"turn without text", {"hra.txt", "zaznam.txt", "--turn", "1"}, 2, ""},
        {"page and text", {"hra.txt", "zaznam.txt", "--text", "-o", "kept.html"}, 2, ""},
        {"no record", {"hra.txt"}, 2, ""},
    };
    for (const Case& c : cases) {
        const JudgeRun run = replay(c.arguments);
        EXPECT_EQ(run.exitStatus, c.status) << c.name;
        // Standard output stays empty for the --text cases too, so a refusal comes before any turn
        // is printed.
        EXPECT_EQ(run.out, "") << c.name;
        if (!c.err.empty()) {
            EXPECT_EQ(run.err, c.err) << c.name;
        } else {
            // Counting newlines requires exactly one, which rules out both silence and a long
            // usage text.
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name << run.err;
        }
    }
    // These checks come after the loop because all cases share one directory, so a trace left by
    // any of them is still there.
    EXPECT_EQ(readFile(file("kept.html")), "kept");
    // This is the default page name, which the cases without -o would have written.
    EXPECT_FALSE(fs::exists(file("replay.html")));
    // The iterator does not descend into subdirectories, so this counts direct entries of game().
    // A test file added there above must raise the number.
    EXPECT_EQ(std::distance(fs::directory_iterator(game()), fs::directory_iterator()), 7)
        << "no file left behind";  // hra, zaznam, changed, bad_game, kept, vstup, vystup
}

}  // namespace
}  // namespace glimmo::e2e
