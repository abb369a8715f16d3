// The built `glimmo` given a bad command line, for every subcommand: one line
// on standard error that names the option, the value and what is allowed and
// points at the subcommand's help, exit status 2 and nothing on standard
// output; and the help and the version, asked for in every way a person may.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "e2e/judge_process.h"
#include "support/scratch_directory.h"

namespace glimmo::e2e {
namespace {

// Starts the built program with argument lists and compares its exit status and both output
// streams. One helper runs it inside the test's scratch directory, and each test walks a table
// through that helper, labelling failures with the command line that caused them. Bad command
// lines are compared as whole lines, while help texts are only searched for fragments that must or
// must not appear.
class CommandLineTest : public ScratchDirectoryTest {
protected:
    JudgeRun glimmo(const std::vector<std::string>& arguments) {
        return runProgram(GLIMMO_EMULATOR, GLIMMO_PATH, arguments, directory().string(),
                          directory().string());
    }
};

// An empty argument list stands for the bare program name, which is itself a bad command line.
struct BadCommandLine {
    std::vector<std::string> arguments;
    std::string line;  // the whole of standard error, without its line end
};

// Joins with single spaces and adds no quotes, so it is fit for failure messages only: the
// arguments "c d" and "c", "d" look alike.
std::string label(const std::vector<std::string>& arguments) {
    std::string text = "glimmo";
    for (const std::string& argument : arguments) {
        text += " " + argument;
    }
    return text;
}

// Whether help text shows a type tag of the command-line library: "INT:",
// "TEXT:", "FLOAT:", or a capital letter, "=" and a digit (INT:NONNEGATIVE=1000).
bool hasTypeTag(const std::string& text) {
    // The colon is part of each tag, so the plain words INT or TEXT don't match here.
    for (const char* tag : {"INT:", "TEXT:", "FLOAT:"}) {
        if (text.find(tag) != std::string::npos) {
            return true;
        }
    }
    // Adding to i instead of subtracting from size() keeps the bound right for texts shorter than
    // three characters, where size() - 2 would wrap round to a huge number.
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        // In NONNEGATIVE=1000 the match is "E=1". A lower-case letter before the sign, as in
        // "count=5", is no match.
        if (text[i] >= 'A' && text[i] <= 'Z' && text[i + 1] == '=' && text[i + 2] >= '0' &&
            text[i + 2] <= '9') {
            return true;
        }
    }
    return false;
}

// Compares standard error in full, so a second line or any change of wording fails.
TEST_F(CommandLineTest, ABadCommandLineGetsOneLineThatSaysWhatIsAllowed) {
    // The list of commands appears in three messages, for a missing command, an unknown one and an
    // unknown one after help. A new subcommand has to be added here.
    const std::string commands = "give one of gen, audit, replay, sandbox, arena, turn";
    // Shared by the two --moves cases, one below the range and one above it.
    const std::string int32 = "give a whole number from 0 to 2147483647";
    // Some entries have more than one thing wrong and so fix which is reported: "arena --moves -1"
    // also lacks its players, yet the value is named. The 20-digit count exceeds 64 bits and still
    // gets the ordinary range message. A count of 2 lies within 1 to 1000000 but is refused for
    // want of --out. An empty value is shown as '' so that it can be seen, while "c d" is printed
    // without quotes. The upper limit of --replay-limit is taken from std::size_t, as it depends
    // on the platform.
    const std::vector<BadCommandLine> cases = {
        {{}, "glimmo: a command is missing: " + commands + ". See 'glimmo --help'."},
        {{"genn"}, "glimmo: unknown command genn: " + commands + ". See 'glimmo --help'."},
        {{"--bogus"}, "glimmo: unknown option --bogus. See 'glimmo --help'."},
        {{"help", "arene"},
         "glimmo: unknown command arene: " + commands + ". See 'glimmo --help'."},
        {{"gen", "--bogus"}, "glimmo gen: unknown option --bogus. See 'glimmo gen --help'."},
        {{"gen", "--count", "0"},
         "glimmo gen: --count: 0 is not allowed: give a whole number from 1 to 1000000. See "
         "'glimmo gen --help'."},
        {{"gen", "--count", "99999999999999999999"},
         "glimmo gen: --count: 99999999999999999999 is not allowed: give a whole number from 1 "
         "to 1000000. See 'glimmo gen --help'."},
        {{"gen", "--count", "2"},
         "glimmo gen: --count: 2 is not allowed: more than one game needs --out DIR. See 'glimmo "
         "gen --help'."},
        {{"gen", "--count"}, "glimmo gen: --count needs a value. See 'glimmo gen --help'."},
        {{"gen", "--seed", "x"},
         "glimmo gen: --seed: x is not allowed: a seed is a decimal number from 0 to "
         "18446744073709551615. See 'glimmo gen --help'."},
        {{"audit"}, "glimmo audit: GAME is missing. See 'glimmo audit --help'."},
        {{"audit", "game.txt"}, "glimmo audit: RECORD is missing. See 'glimmo audit --help'."},
        {{"audit", "a", "b", "c"},
         "glimmo audit: unexpected argument c. See 'glimmo audit --help'."},
        {{"audit", "a", "b", "c d"},
         "glimmo audit: unexpected argument c d. See 'glimmo audit --help'."},
        {{"replay"}, "glimmo replay: GAME is missing. See 'glimmo replay --help'."},
        {{"replay", "a", "b", "--text", "--turn", "0"},
         "glimmo replay: --turn: 0 is not allowed: give a whole number from 1 to 2147483647. See "
         "'glimmo replay --help'."},
        {{"replay", "a", "b", "--turn", "3"},
         "glimmo replay: --turn is allowed only with --text. See 'glimmo replay --help'."},
        {{"replay", "a", "b", "--text", "-o", "x.html"},
         "glimmo replay: -o/--output cannot be given with --text. See 'glimmo replay --help'."},
        {{"arena", "-j", "0"},
         "glimmo arena: -j/--jobs: 0 is not allowed: give a whole number from 1 to 2147483647. "
         "See 'glimmo arena --help'."},
        {{"arena", "--moves", "-1"},
         "glimmo arena: --moves: -1 is not allowed: " + int32 + ". See 'glimmo arena --help'."},
        {{"arena", "--moves", "99999999999"},
         "glimmo arena: --moves: 99999999999 is not allowed: " + int32 +
             ". See 'glimmo arena --help'."},
        {{"arena", "--games", "g"},
         "glimmo arena: --player is missing. See 'glimmo arena --help'."},
        {{"arena", "--memory", "10"},
         "glimmo arena: --memory is allowed only with --sandbox. See 'glimmo arena --help'."},
        {{"arena", "--colours", "6"},
         "glimmo arena: unknown option --colours. See 'glimmo arena --help'."},
        {{"arena", "--games", "g", "--player", "lone"},
         "glimmo arena: --player needs NAME=COMMAND, got: lone. See 'glimmo arena --help'."},
        {{"arena", "--games", "g", "--player", "a b=true"},
         "glimmo arena: --player: player name must be letters, digits, '_' or '-': a b. See "
         "'glimmo arena --help'."},
        {{"arena", "--shard", "2/2"},
         "glimmo arena: --shard needs K/N with 0 <= K < N, got: 2/2. See 'glimmo arena --help'."},
        {{"arena", "--sandbox", "--allow", "nobody"},
         "glimmo arena: --allow needs NAME=PATH, got: nobody. See 'glimmo arena --help'."},
        {{"arena", "--html", "a.html", "--no-html"},
         "glimmo arena: --html cannot be given with --no-html. See 'glimmo arena --help'."},
        {{"arena", "report", "d", "e", "--format", "html"},
         "glimmo arena report: -o/--output is missing: name the page's file, as there are "
         "several DIRs. See 'glimmo arena report --help'."},
        {{"arena", "report", "d", "-o", "x.csv"},
         "glimmo arena report: -o/--output: x.csv is not allowed: a page's file is for --format "
         "html alone. See 'glimmo arena report --help'."},
        {{"arena", "report"},
         "glimmo arena report: DIR is missing. See 'glimmo arena report --help'."},
        {{"arena", "report", "d", "--format", "xml"},
         "glimmo arena report: --format: xml is not allowed: give table, csv, json or html. See "
         "'glimmo arena report --help'."},
        {{"arena", "report", "d", "--replay-limit", "lots"},
         "glimmo arena report: --replay-limit: lots is not allowed: give a whole number from 0 "
         "to " +
             std::to_string(std::numeric_limits<std::size_t>::max()) +
             ". See 'glimmo arena report --help'."},
        {{"sandbox"}, "glimmo sandbox: COMMAND is missing. See 'glimmo sandbox --help'."},
        {{"sandbox", "--memory", "0", "--", "true"},
         "glimmo sandbox: --memory: 0 is not allowed: give a whole number from 1 to "
         "1099511627776. See 'glimmo sandbox --help'."},
        {{"sandbox", "--processes", "4194304", "--", "true"},
         "glimmo sandbox: --processes: 4194304 is not allowed: give a whole number from 1 to "
         "4194301. See 'glimmo sandbox --help'."},
        {{"sandbox", "--disk", "", "--", "true"},
         "glimmo sandbox: --disk: '' is not allowed: give a whole number from 1 to "
         "1099511627776. See 'glimmo sandbox --help'."},
    };
    // The checks below are EXPECTs, so one failing entry doesn't keep the later ones from running.
    for (const BadCommandLine& c : cases) {
        const JudgeRun run = glimmo(c.arguments);
        EXPECT_EQ(run.exitStatus, 2) << label(c.arguments);
        EXPECT_EQ(run.err, c.line + "\n") << label(c.arguments);
        // Standard output must stay empty, so that a script reading it never takes an error for a
        // result.
        EXPECT_EQ(run.out, "") << label(c.arguments);
    }
}

// The help of every command, however asked for, reads as sentences with the
// metavariables of the usage lines; no type tags of the parser.
TEST_F(CommandLineTest, HelpOfEveryCommandIsPlainText) {
    // Covers the long and short flag and the help command, at the top level, for subcommands and
    // for the nested "arena report".
    const std::vector<std::vector<std::string>> asked = {
        {"--help"},
        {"-h"},
        {"help"},
        {"gen", "--help"},
        {"audit", "-h"},
        {"help", "replay"},
        {"sandbox", "--help"},
        {"arena", "--help"},
        {"arena", "report", "--help"},
    };
    for (const auto& arguments : asked) {
        const JudgeRun run = glimmo(arguments);
        // Help that was asked for is a success: status 0 and text on standard output, unlike the
        // hint after a bad command line.
        EXPECT_EQ(run.exitStatus, 0) << label(arguments);
        EXPECT_EQ(run.err, "") << label(arguments);
        EXPECT_NE(run.out.find("Usage: glimmo"), std::string::npos) << run.out;
        // The leading space in " INT" and " UINT" confines the match to the start of a word, so
        // capitals such as PRINT pass.
        for (const char* tag : {"REQUIRED", "Needs:", "Excludes:", " INT", " UINT"}) {
            EXPECT_EQ(run.out.find(tag), std::string::npos)
                << label(arguments) << " shows" << tag << ":\n"
                << run.out;
        }
        // Type tags as INT:NONNEGATIVE=1000.
        EXPECT_FALSE(hasTypeTag(run.out)) << run.out;
    }
    // The blank after the metavariable matters: it shows that N ends there and has no type or
    // range attached. The same holds for DIR and FILE below.
    EXPECT_NE(glimmo({"help", "arena"}).out.find("--moves N "), std::string::npos);
    EXPECT_NE(glimmo({"gen", "--help"}).out.find("--out DIR "), std::string::npos);
    EXPECT_NE(glimmo({"audit", "--help"}).out.find("--summary FILE "), std::string::npos);
}

// Both spellings must print the same single line, with nothing added.
TEST_F(CommandLineTest, VersionIsPrinted) {
    for (const char* flag : {"-V", "--version"}) {
        const JudgeRun run = glimmo({flag});
        EXPECT_EQ(run.exitStatus, 0) << flag;
        // GLIMMO_VERSION is a string literal set by the build and is joined with its neighbours at
        // compile time, so the expected text follows the version without an edit here.
        EXPECT_EQ(run.out, "glimmo " GLIMMO_VERSION "\n") << flag;
        EXPECT_EQ(run.err, "") << flag;
    }
}

}  // namespace
}  // namespace glimmo::e2e
