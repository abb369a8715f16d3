/*
 * Checks how a player's command is prepared for the sandbox. sandboxWords builds the words that go
 * before the command, commandByHostPath replaces a program's bare name by its full path, and
 * playerProgramFiles finds the files a command names. The last two read shell text and look at the
 * disk, so their tests create real files, directories and links first.
 */
#include "arena/player_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_directory.h"

namespace glimmo::arena {
namespace {

// Paths and variables become one option each, in the order given, and a path with a space stays a
// single word because the result is a list and not shell text. Only limits that differ from the
// defaults are written: processes is left alone here and has no word. The closing -- ends the
// options.
TEST(PlayerCommandTest, SandboxWords) {
    sandbox::SandboxLimits limits;
    limits.memoryMib = 256;
    limits.fileSizeMib = 8;
    limits.diskMib = 32;
    limits.files = 100;
    EXPECT_EQ(sandboxWords("/opt/glimmo", true, {"/home/me/p/my player.sh", "/home/me/data"},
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
    EXPECT_EQ(sandboxWords("/g", true, {}, {}, {}),
              (std::vector<std::string>{"/g", "sandbox", "--per-game", "--"}));
    EXPECT_EQ(sandboxWords("/g", false, {"/p"}, {}, {}),
              (std::vector<std::string>{"/g", "sandbox", "--allow", "/p", "--"}));
}

using HostPathTest = ScratchDirectoryTest;

// A program found on the host's PATH is run by its path in the sandbox, whose
// PATH holds only the system's directories; the shell's own words, paths and
// programs found nowhere stay as written.
TEST_F(HostPathTest, TheFirstWordFoundOnThePathIsNamedByItsPath) {
    const std::string here = std::filesystem::canonical(directory()).string();
    std::filesystem::create_directories("bin one");
    std::filesystem::create_directories("bin2");
    writeFile("bin one/bot", "#!/bin/sh\n");
    writeFile("bin2/bot", "#!/bin/sh\n");
    writeFile("bin2/notes", "");
    std::filesystem::permissions("bin one/bot", std::filesystem::perms::owner_all);
    std::filesystem::permissions("bin2/bot", std::filesystem::perms::owner_all);
    // Directories are tried in order, so the bot in the first real one hides the bot in bin2. The
    // leading relative entry does not exist and must not stop the search.
    const std::string path = "relative:" + here + "/bin one:" + here + "/bin2";
    // The space in the directory's name forces quotes, since the result is read by a shell again.
    const std::string quoted = "'" + here + "/bin one/bot'";
    const struct {
        std::string command;
        std::string run;
    } cases[] = {
        {"bot", quoted},
        {"  bot --level 3", "  " + quoted + " --level 3"},
        {"bot;echo x", quoted + ";echo x"},
        {"bot|cat", quoted + "|cat"},
        {"notes", "notes"},  // not executable
        {"missing arg", "missing arg"},
        {"./bot", "./bot"},
        {"exec bot", "exec bot"},
        {"echo bot", "echo bot"},
        {"X=1 bot", "X=1 bot"},
        {"'bot'", "'bot'"},
        {"", ""},
    };
    // Only the first word may change: leading spaces, arguments and whatever follows a ; or | come
    // back exactly as written.
    for (const auto& c : cases) {
        EXPECT_EQ(commandByHostPath(c.command, path), c.run) << c.command;
    }
    // Without a space the path needs no quotes and gets none.
    EXPECT_EQ(commandByHostPath("bot", here + "/bin2"), here + "/bin2/bot");
}

using PlayerFilesTest = ScratchDirectoryTest;

TEST_F(PlayerFilesTest, TheFilesTheCommandNamesAndNotTheirDirectories) {
    std::filesystem::create_directories("bots/data");
    writeFile("bots/run.py", "");
    writeFile("bots/data/weights.bin", "");
    // Results are paths with links resolved, so the expected ones must start from a resolved
    // directory too.
    const std::string here = std::filesystem::canonical(directory()).string();
    // The script is named twice but listed once, in order of first mention. The interpreter, the
    // option, the missing file and the bare directory add nothing.
    EXPECT_EQ(playerProgramFiles("/usr/bin/python3 bots/run.py --w " + here +
                                     "/bots/data/weights.bin bots/run.py nothing.txt bots",
                                 here),
              (std::vector<std::string>{here + "/bots/run.py", here + "/bots/data/weights.bin"}));
    EXPECT_EQ(playerProgramFiles("sh -c true", here), std::vector<std::string>{});
    // Words quoted for the shell, as player commands name paths with spaces.
    std::filesystem::create_directories("my bots");
    writeFile("my bots/it's.sh", "");
    // Once C++ has read the literal, the shell text closes the quote, adds an escaped apostrophe
    // and opens the quote again, which names it's.sh.
    EXPECT_EQ(playerProgramFiles("sh '" + here + "/my bots/it'\\''s.sh'", here),
              std::vector<std::string>{here + "/my bots/it's.sh"});
    // Double quotes and backslashes spell the same relative path, so both words lead to one entry.
    EXPECT_EQ(playerProgramFiles("sh \"my bots/it's.sh\" my\\ bots/it\\'s.sh", here),
              std::vector<std::string>{here + "/my bots/it's.sh"});
    // A link is allowed as the file it leads to.
    std::filesystem::create_symlink(here + "/bots/run.py", "run");
    EXPECT_EQ(playerProgramFiles("./run", here), std::vector<std::string>{here + "/bots/run.py"});
}

}  // namespace
}  // namespace glimmo::arena
