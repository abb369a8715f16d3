#include "arena/player_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_directory.h"

namespace glimmo::arena {
namespace {

TEST(PlayerCommandTest, SandboxedJudgeWords) {
    sandbox::SandboxLimits limits;
    limits.memoryMib = 256;
    limits.fileSizeMib = 8;
    limits.diskMib = 32;
    limits.files = 100;
    EXPECT_EQ(sandboxedJudge("/opt/glimmo", {"/home/me/p/my player.sh", "/home/me/data"},
                             {"CONTEST_KEY", "PYTHONPATH"}, limits),
              (std::vector<std::string>{"/opt/glimmo",
                                        "sandbox",
                                        "--per-game",
                                        "--allow",
                                        "/home/me/p/my player.sh",
                                        "--allow",
                                        "/home/me/data",
                                        "--env",
                                        "CONTEST_KEY",
                                        "--env",
                                        "PYTHONPATH",
                                        "--memory",
                                        "256",
                                        "--file-size",
                                        "8",
                                        "--disk",
                                        "32",
                                        "--files",
                                        "100",
                                        "--"}));
    EXPECT_EQ(sandboxedJudge("/g", {}, {}, {}),
              (std::vector<std::string>{"/g", "sandbox", "--per-game", "--"}));
}

using PlayerFilesTest = ScratchDirectoryTest;

TEST_F(PlayerFilesTest, TheFilesTheCommandNamesAndNotTheirDirectories) {
    std::filesystem::create_directories("bots/data");
    writeFile("bots/run.py", "");
    writeFile("bots/data/weights.bin", "");
    const std::string here = std::filesystem::canonical(directory()).string();
    EXPECT_EQ(playerProgramFiles("/usr/bin/python3 bots/run.py --w " + here +
                                     "/bots/data/weights.bin bots/run.py nothing.txt bots",
                                 here),
              (std::vector<std::string>{here + "/bots/run.py", here + "/bots/data/weights.bin"}));
    EXPECT_EQ(playerProgramFiles("sh -c true", here), std::vector<std::string>{});
    // Words quoted for the shell, as player commands name paths with spaces.
    std::filesystem::create_directories("my bots");
    writeFile("my bots/it's.sh", "");
    EXPECT_EQ(playerProgramFiles("sh '" + here + "/my bots/it'\\''s.sh'", here),
              std::vector<std::string>{here + "/my bots/it's.sh"});
    EXPECT_EQ(playerProgramFiles("sh \"my bots/it's.sh\" my\\ bots/it\\'s.sh", here),
              std::vector<std::string>{here + "/my bots/it's.sh"});
    // A link is allowed as the file it leads to.
    std::filesystem::create_symlink(here + "/bots/run.py", "run");
    EXPECT_EQ(playerProgramFiles("./run", here), std::vector<std::string>{here + "/bots/run.py"});
}

}  // namespace
}  // namespace glimmo::arena
