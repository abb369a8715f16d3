// The built `glimmo gen`: the golden files on standard output and in a set,
// a drawn seed that makes the same game again, bad options refused with one
// line and status 2, and a generated game played through the built judge.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/judge_process.h"
#include "support/numbers_in_text.h"
#include "support/scratch_directory.h"

namespace glimmo::e2e {
namespace {

// Runs the built program as a child process in a scratch directory and checks what a user would
// see: exit status, standard output, standard error and the files left behind. Most tests go
// through the fixture's gen(), which puts the subcommand before the options; the test of
// unwritable output starts a shell instead, because it needs a redirection. Expected games come
// from the golden directory and are compared whole, so a change in the generated text shows up
// here.
const std::string kGolden = std::string(GLIMMO_GEN_GOLDEN_DIR);
const std::string kFirstScoring = std::string(GLIMMO_EXAMPLE_PLAYERS_DIR) + "/first_scoring.sh";

class GenCliTest : public ScratchDirectoryTest {
protected:
    JudgeRun gen(const std::vector<std::string>& options) {
        std::vector<std::string> arguments{"gen"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        // create_directory only returns false when the directory is already there, so one test may
        // call gen() many times, as the loop over bad options does.
        std::filesystem::create_directory(directory() / "capture");
        return runProgram(GLIMMO_EMULATOR, GLIMMO_PATH, arguments, directory().string(),
                          (directory() / "capture").string());
    }
};

TEST_F(GenCliTest, OneGameGoesToStandardOutput) {
    const JudgeRun run = gen({"--seed", "20261216"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, readFile(kGolden + "/game-20261216-1.txt"));
}

TEST_F(GenCliTest, ASetGoesIntoTheDirectoryOneLinePerFile) {
    // The seed is 2^64 - 1, the largest one accepted, so a parser or a file name that went through
    // a signed or narrower type would show here.
    const JudgeRun run = gen({"--seed", "18446744073709551615", "--count", "3", "--refill-length",
                              "8-40", "--crlf", "--out", "sets/a"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    const std::string stem = "sets/a/game-18446744073709551615-";
    EXPECT_EQ(run.out, stem + "1.txt\n" + stem + "2.txt\n" + stem + "3.txt\n");
    EXPECT_EQ(readFile(stem + "3.txt"), readFile(kGolden + "/game-18446744073709551615-3.txt"));
    // Games of one set share the seed and must still differ from each other.
    EXPECT_NE(readFile(stem + "1.txt"), readFile(stem + "2.txt"));
}

// With a name prefix the seed shows nowhere in the names: the same games as
// the set without it, named P-1.txt to P-N.txt.
TEST_F(GenCliTest, ANamePrefixHidesTheSeedFromTheNames) {
    const JudgeRun run = gen({"--seed", "18446744073709551615", "--count", "3", "--refill-length",
                              "8-40", "--crlf", "--out", "cup", "--name-prefix", "round"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "cup/round-1.txt\ncup/round-2.txt\ncup/round-3.txt\n");
    EXPECT_EQ(readFile("cup/round-3.txt"), readFile(kGolden + "/game-18446744073709551615-3.txt"));
    // Counting the entries proves that nothing else was written beside the three named files, such
    // as a copy under a name with the seed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory() / "cup"),
                            std::filesystem::directory_iterator()),
              3);
}

TEST_F(GenCliTest, ADrawnSeedIsPrintedAndMakesTheSameGameAgain) {
    const JudgeRun first = gen({"--refill-length", "8-12"});
    ASSERT_EQ(first.exitStatus, 0);
    // The exact text has to be asserted before the seeds are indexed below: it proves that the
    // message holds two numbers, each between "seed " and a space. For "seed 42 (give --seed 42 to
    // make" both become N.
    ASSERT_EQ(test_support::replaceNumbers(first.err, "seed ", " ", "N"),
              "glimmo gen: seed N (give --seed N to make these games again)\n");
    const std::vector<test_support::NumberFound> seeds =
        test_support::numbersBetween(first.err, "seed ", " ");
    EXPECT_EQ(seeds[0].digits, seeds[1].digits);
    // The refill length is given again because the whole output is compared, and the message
    // offers only the seed.
    const JudgeRun again = gen({"--refill-length", "8-12", "--seed", seeds[0].digits});
    EXPECT_EQ(again.exitStatus, 0);
    EXPECT_EQ(again.out, first.out);
}

TEST_F(GenCliTest, BadOptionsGiveOneLineAndStatus2) {
    // A regular file in the place of a parent directory makes creating plain/sub fail.
    writeFile("plain", "not a directory");
    struct Case {
        std::vector<std::string> options;
        // Text that must occur somewhere in the error output; some cases give the whole line to
        // pin its full wording.
        std::string inError;
    };
    // Several values sit just outside a limit: 18446744073709551616 is one above the largest seed,
    // and 7 is one below the shortest refill length. Every case needs at least one option, since
    // the failure messages below print options[0].
    const std::vector<Case> cases{
        {{"--count", "2"}, "more than one game needs --out DIR"},
        {{"--count", "0"}, "--count"},
        {{"--count", "x"}, "--count"},
        {{"--seed", "-1"}, "a seed is a decimal number from 0 to 18446744073709551615"},
        {{"--seed", "18446744073709551616"}, "a seed is a decimal number"},
        {{"--seed", "12ab"}, "a seed is a decimal number"},
        {{"--refill-length", "7"}, "a refill length must lie between 8 and 1000000"},
        {{"--refill-length", "20-10"}, "MIN must not exceed its MAX"},
        {{"--refill-length", "8-"}, "a refill length is L or MIN-MAX"},
        {{"--bogus"}, "--bogus"},
        {{"--seed", "1", "--out", "plain/sub"}, "cannot create directory 'plain/sub'"},
        {{"--name-prefix", "round"}, "--name-prefix is allowed only with --out"},
        {{"--out", "made", "--name-prefix", ""},
         "glimmo gen: --name-prefix: '' is not allowed: a name prefix must not be empty. See "
         "'glimmo gen --help'."},
        {{"--out", "made", "--name-prefix", "a/b"},
         "glimmo gen: --name-prefix: a/b is not allowed: a name prefix is a file name and holds "
         "no '/'. See 'glimmo gen --help'."},
        {{"--out", "made", "--name-prefix", ".x"}, "must not start with '.' or '-'"},
        {{"--out", "made", "--name-prefix", "-x"}, "must not start with '.' or '-'"},
        {{"--out", "made", "--name-prefix", "a\tb"}, "holds no control characters"},
    };
    for (const Case& c : cases) {
        const JudgeRun run = gen(c.options);
        EXPECT_EQ(run.exitStatus, 2) << c.options[0];
        EXPECT_EQ(run.out, "") << c.options[0];
        EXPECT_NE(run.err.find(c.inError), std::string::npos) << run.err;
        // The first newline must be the last character, so there is exactly one line. Empty output
        // would pass this check alone, because find() and size() - 1 both give npos; the search
        // for inError above rules that out.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
    // A bad name prefix must be refused before the output directory is created.
    EXPECT_FALSE(std::filesystem::exists(directory() / "made"));
}

// The games' names that cannot be printed are a failure, as the one game that
// cannot be printed is.
TEST_F(GenCliTest, StandardOutputThatCannotBeWrittenFails) {
    // The shell redirects; the program runs through the emulator when one is set.
    const std::string emulator = GLIMMO_EMULATOR;
    // With sh -c, the words after the script become $0 and $1, so the paths need no quoting of
    // their own. The emulator is left out when empty, as "$1" would then be an empty command name.
    const std::string program = emulator.empty() ? "\"$0\"" : "\"$1\" \"$0\"";
    // The first run prints the game itself; the second writes its games to files and prints only
    // their names. Writes to /dev/full fail with a full-device error.
    for (const std::string options : {"", " --count 3 --out games"}) {
        const JudgeRun run =
            runProgram("", "/bin/sh",
                       {"-c", "exec " + program + " gen --seed 5" + options + " >/dev/full",
                        GLIMMO_PATH, emulator},
                       directory().string(), directory().string());
        EXPECT_EQ(run.exitStatus, 2) << options;
        EXPECT_NE(run.err.find("glimmo gen: cannot write"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
}

TEST_F(GenCliTest, TheJudgePlaysAGeneratedGame) {
    ASSERT_EQ(gen({"--seed", "77", "--out", "."}).exitStatus, 0);
    std::filesystem::create_directory(directory() / "capture");
    const JudgeRun run = runProgram(GLIMMO_EMULATOR, GLIMMO_JUDGE_PATH,
                                    {"game-77-1.txt", "5", "sh " + kFirstScoring},
                                    directory().string(), (directory() / "capture").string());
    EXPECT_EQ(run.exitStatus, 0);
    // The board has a scoring exchange, so the first turn is always played.
    EXPECT_EQ(run.out.find("Pocet uspesne odehranych tahu: 0"), std::string::npos) << run.out;
    // The check above would also pass if the summary line were missing, so its presence is checked
    // separately.
    EXPECT_NE(run.out.find("Pocet uspesne odehranych tahu: "), std::string::npos) << run.out;
}

}  // namespace
}  // namespace glimmo::e2e
