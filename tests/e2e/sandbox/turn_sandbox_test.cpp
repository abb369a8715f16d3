// `glimmo turn --sandbox`: a recorded turn run again with the player in
// glimmo sandbox gives what it gives without: the same vstup.txt, the same
// moves; and a player that floods its output is shown within its bound.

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

class SandboxedTurn : public ScratchDirectoryTest {
protected:
    JudgeRun run(const std::string& program, const std::vector<std::string>& arguments) {
        return runProgram("", program, arguments, directory().string(), directory().string());
    }
};

TEST_F(SandboxedTurn, GivesTheSameAsWithoutTheSandbox) {
    // The single quotes keep the path one word for the shell that runs the player, even if it
    // holds a space.
    const std::string greedy = std::string("'") + GLIMMO_GREEDY_PATH + "'";
    fs::create_directory(directory() / "shown");
    // The kept inputs are numbered by turn, so shown/13 later holds what the player saw on turn
    // 13.
    const std::string keeping = "sh '" + kE2e + "/players/keep_input.sh' '" +
                                (directory() / "shown").string() + "' " + greedy;
    // This run has no sandbox and leaves the zaznam.txt that the three runs below replay, so the
    // test stops here if it fails.
    ASSERT_EQ(run(GLIMMO_JUDGE_PATH, {kLongGame, "20", keeping}).exitStatus, 0);

    const JudgeRun all = run(GLIMMO_PATH, {"turn", kLongGame, "zaznam.txt", "--all", "--sandbox",
                                           "--memory", "512", "--", greedy});
    EXPECT_EQ(all.exitStatus, 0) << all.out << all.err;
    // The leading newline ties the text to the start of a line; 20 is the last of the 20 recorded
    // turns.
    EXPECT_NE(all.out.find("\nturn 20: "), std::string::npos) << all.out;
    EXPECT_TRUE(all.out.ends_with("\nevery turn's move as recorded\n")) << all.out;

    const JudgeRun one = run(GLIMMO_PATH, {"turn", kLongGame, "zaznam.txt", "13", "--dir", "d",
                                           "--sandbox", "--", greedy});
    EXPECT_EQ(one.exitStatus, 0) << one.out << one.err;
    EXPECT_EQ(readFile("d/vstup.txt"), readFile("shown/13"));
    EXPECT_NE(one.out.find("\nthe same move as recorded\n"), std::string::npos) << one.out;

    // Both streams get 50000000 zero bytes before the greedy player starts, so exit status 0 shows
    // that it still got to answer after the flood.
    const JudgeRun flood =
        run(GLIMMO_PATH, {"turn", kLongGame, "zaznam.txt", "13", "--dir", "d", "--sandbox", "--",
                          "head -c 50000000 /dev/zero; head -c 50000000 /dev/zero >&2; " + greedy});
    EXPECT_EQ(flood.exitStatus, 0) << flood.err;
    EXPECT_NE(flood.out.find("standard output (50000000 bytes, the first 4096 shown):\n"),
              std::string::npos);
    EXPECT_NE(flood.out.find("standard error (50000000 bytes, the first 4096 shown):\n"),
              std::string::npos);
    // Two excerpts of 4096 bytes at four characters a byte, as an escape like \x00 takes, come to
    // 32768, half of this limit.
    EXPECT_LT(flood.out.size(), 64u * 1024u);
}

}  // namespace
}  // namespace glimmo::e2e
