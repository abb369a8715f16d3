#include "sandbox/bubblewrap_arguments.h"
#include "sandbox/system_directories.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace glimmo::sandbox {
namespace {

using Arguments = std::vector<std::string>;

// Whether `arguments` holds `sequence` as consecutive elements.
bool holds(const Arguments& arguments, const Arguments& sequence) {
    return std::search(arguments.begin(), arguments.end(), sequence.begin(), sequence.end()) !=
           arguments.end();
}

SandboxRequest sampleRequest() {
    SandboxRequest request;
    request.command = {"/players/p/run", "--fast", "a b"};
    request.allowedPaths = {"/players/p", "/opt/lang"};
    request.limits = {512, 10, 3, 100};
    return request;
}

SandboxPlace samplePlace() { return {"/work/game", 3, "/opt/glimmo/bin/glimmo", {1, 2, 3, 4}}; }

TEST(BubblewrapArguments, NamespacesAndSession) {
    const Arguments arguments = bubblewrapArguments(sampleRequest(), samplePlace());
    for (const char* option :
         {"--unshare-all", "--unshare-user", "--new-session", "--die-with-parent"}) {
        EXPECT_TRUE(holds(arguments, {option})) << option;
    }
    EXPECT_TRUE(holds(arguments, {"--cap-drop", "ALL"}));
    EXPECT_TRUE(holds(arguments, {"--json-status-fd", "3"}));
    // bubblewrap's own init stays pid 1, so the command gets default signals.
    EXPECT_FALSE(holds(arguments, {"--as-pid-1"}));
}

TEST(BubblewrapArguments, FileSystemView) {
    const Arguments arguments = bubblewrapArguments(sampleRequest(), samplePlace());
    // The working directory is a tmpfs of the disk limit's size, the command's
    // copy of the host's; /tmp and /dev/shm are sized within the memory limit.
    EXPECT_TRUE(holds(arguments, {"--size", "104857600", "--tmpfs", "/work/game"}));
    EXPECT_TRUE(holds(arguments, {"--size", "268435456", "--tmpfs", "/tmp"}));
    EXPECT_TRUE(holds(arguments, {"--size", "134217728", "--tmpfs", "/dev/shm"}));
    EXPECT_EQ(std::count(arguments.begin(), arguments.end(), "--tmpfs"), 3);
    EXPECT_TRUE(holds(arguments, {"--chdir", "/work/game"}));
    EXPECT_TRUE(holds(arguments, {"--ro-bind", "/players/p", "/players/p"}));
    EXPECT_TRUE(holds(arguments, {"--ro-bind", "/opt/lang", "/opt/lang"}));
    EXPECT_TRUE(holds(arguments, {"--ro-bind", "/opt/glimmo/bin/glimmo", kStagePath}));
    EXPECT_TRUE(holds(arguments, {"--proc", "/proc"}));
    EXPECT_TRUE(holds(arguments, {"--dev", "/dev"}));
    EXPECT_TRUE(holds(arguments, {"--ro-bind-try", "/usr", "/usr"}));
    // Nothing of the host is writable: no bind of any kind but read-only ones,
    // and nothing of the host's homes, /tmp, /etc as a whole, /run or /var.
    for (const char* writable : {"--bind", "--bind-try", "--dev-bind", "--dev-bind-try"}) {
        EXPECT_EQ(std::count(arguments.begin(), arguments.end(), writable), 0) << writable;
    }
    for (const char* hidden : {"/home", "/root", "/etc", "/run", "/var", "/sys", "/"}) {
        EXPECT_FALSE(holds(arguments, {hidden, hidden})) << hidden;
    }
    const auto position = [&](const Arguments& sequence) {
        return std::search(arguments.begin(), arguments.end(), sequence.begin(), sequence.end());
    };
    // Allowed paths come after the working directory, so that one inside it
    // stays read-only; / and /dev are made read-only after every mount.
    EXPECT_LT(position({"--tmpfs", "/work/game"}), position({"/players/p"}));
    EXPECT_LT(position({"--ro-bind", "/opt/glimmo/bin/glimmo"}), position({"--remount-ro", "/"}));
    EXPECT_LT(position({"--tmpfs", "/dev/shm"}), position({"--remount-ro", "/dev"}));
}

TEST(BubblewrapArguments, TheStageThenTheCommandUnchanged) {
    const Arguments arguments = bubblewrapArguments(sampleRequest(), samplePlace());
    const Arguments ending = {"--", kStagePath, kStageArgument,   "1",      "2",  "3",
                              "4",  "--",       "/players/p/run", "--fast", "a b"};
    ASSERT_GE(arguments.size(), ending.size());
    EXPECT_TRUE(std::equal(ending.begin(), ending.end(),
                           arguments.end() - static_cast<long>(ending.size())));
}

// A stage that serves a game's turns runs no command of its own.
TEST(BubblewrapArguments, AServingStageAndNoCommand) {
    SandboxPlace place = samplePlace();
    place.servesTurns = true;
    const Arguments arguments = bubblewrapArguments(sampleRequest(), place);
    const Arguments ending = {"--", kStagePath, kStageArgument, "1", "2", "3", "4", kServeArgument};
    ASSERT_GE(arguments.size(), ending.size());
    EXPECT_TRUE(std::equal(ending.begin(), ending.end(),
                           arguments.end() - static_cast<long>(ending.size())));
}

// What the sandbox shows whole, and so what a player need not be allowed.
TEST(SystemDirectories, WhatLiesInThem) {
    const struct {
        const char* path;
        bool inside;
    } cases[] = {
        {"/usr/bin/python3", true},
        {"/lib64/ld-linux-x86-64.so.2", true},
        {"/bin/sh", true},
        {"/usr", false},
        {"/usrlocal/player", false},
        {"/etc/passwd", false},
        {"/home/me/usr/bin/p", false},
        {"/opt/player", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isInSystemDirectory(c.path), c.inside) << c.path;
    }
}

// What every sandbox shows every command, where no game may lie: the system
// directories, whole, and the /etc entries with what lies in them, compared
// name by name.
TEST(SystemDirectories, WhatEverySandboxShows) {
    const struct {
        const char* path;
        const char* place;  // nothing when no sandbox shows it unasked
    } cases[] = {
        {"/usr", "/usr"},
        {"/usr/local/share/glimmo/examples/games/long.txt", "/usr"},
        {"/usr/share/glimmo/examples/games/long.txt", "/usr"},
        {"/lib64/ld-linux-x86-64.so.2", "/lib64"},
        {"/sbin/init", "/sbin"},
        {"/etc/passwd", "/etc/passwd"},
        {"/etc/alternatives/awk", "/etc/alternatives"},
        {"/etc/localtime", "/etc/localtime"},
        {"/etc/passwd-", nullptr},
        {"/etc/shadow", nullptr},
        {"/etc", nullptr},
        {"/usrlocal/game.txt", nullptr},
        {"/home/me/usr/game.txt", nullptr},
        {"/tmp/game.txt", nullptr},
        {"/", nullptr},
    };
    for (const auto& c : cases) {
        const char* place = alwaysShownPlaceOf(c.path);
        EXPECT_EQ(place == nullptr ? std::string("nothing") : std::string(place),
                  c.place == nullptr ? std::string("nothing") : std::string(c.place))
            << c.path;
        EXPECT_EQ(isAlwaysShown(c.path), c.place != nullptr) << c.path;
    }
}

// Every host path that a sandbox binds or links without being asked (no
// allowed paths), but for glimmo's own stage, is one that it always shows.
TEST(SystemDirectories, EveryPlaceBoundUnaskedIsAlwaysShown) {
    SandboxRequest request = sampleRequest();
    request.allowedPaths.clear();
    const SandboxPlace place = samplePlace();
    const Arguments arguments = bubblewrapArguments(request, place);
    int bound = 0;
    for (std::size_t i = 0; i + 2 < arguments.size() && arguments[i] != "--"; ++i) {
        const std::string& option = arguments[i];
        if (option == "--ro-bind" || option == "--ro-bind-try") {
            if (arguments[i + 1] != place.stageProgram) {
                EXPECT_TRUE(isAlwaysShown(arguments[i + 1])) << arguments[i + 1];
                ++bound;
            }
        } else if (option == "--symlink") {
            EXPECT_TRUE(isAlwaysShown(arguments[i + 2])) << arguments[i + 2];
            ++bound;
        }
    }
    EXPECT_GE(bound, 1 + static_cast<int>(std::size(kEtcEntries)));
}

}  // namespace
}  // namespace glimmo::sandbox
