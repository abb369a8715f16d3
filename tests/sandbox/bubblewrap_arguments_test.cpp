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
    request.limits = {512, 10, 3, 100, 1000};
    return request;
}

SandboxPlace samplePlace() {
    return {3, "/opt/glimmo/bin/glimmo", {1, 2, 3, 4, 5}, false, {{"CONTEST_KEY", "s3cret"}}};
}

TEST(BubblewrapArguments, NamespacesAndSession) {
    const Arguments arguments = bubblewrapArguments(sampleRequest(), samplePlace());
    for (const char* option : {"--unshare-all", "--unshare-user", "--disable-userns",
                               "--new-session", "--die-with-parent"}) {
        EXPECT_TRUE(holds(arguments, {option})) << option;
    }
    EXPECT_TRUE(holds(arguments, {"--json-status-fd", "3"}));
    // The stage is pid 1, so that no init of bubblewrap's, which the command
    // could trace, stays in the sandbox; the command, its child, gets default
    // signals. It keeps only what it needs to mount, and drops that too.
    EXPECT_TRUE(holds(arguments, {"--as-pid-1"}));
    EXPECT_TRUE(holds(arguments, {"--cap-drop", "ALL", "--cap-add", "CAP_SYS_ADMIN", "--cap-add",
                                  "CAP_SETPCAP"}));
}

// Nothing of the caller's environment reaches the command but what is passed
// by name.
TEST(BubblewrapArguments, AFreshEnvironment) {
    const Arguments arguments = bubblewrapArguments(sampleRequest(), samplePlace());
    const auto position = [&](const Arguments& sequence) {
        return std::search(arguments.begin(), arguments.end(), sequence.begin(), sequence.end());
    };
    EXPECT_TRUE(holds(arguments,
                      {"--clearenv", "--setenv", "PATH", "/usr/local/bin:/usr/bin:/bin", "--setenv",
                       "HOME", kWorkingDirectoryInside, "--setenv", "LANG", "C.UTF-8"}));
    EXPECT_LT(position({"--setenv", "LANG"}), position({"--setenv", "CONTEST_KEY", "s3cret"}));
    EXPECT_LT(position({"--setenv", "CONTEST_KEY", "s3cret"}), position({"--", kStagePath}));
}

TEST(BubblewrapArguments, FileSystemView) {
    const Arguments arguments = bubblewrapArguments(sampleRequest(), samplePlace());
    // The stage mounts the working directory (at a path that names no game)
    // and /tmp itself, and /dev/shm in /dev: bubblewrap makes only their
    // mount points, and shows no path of the host's working directory.
    EXPECT_EQ(std::count(arguments.begin(), arguments.end(), "--tmpfs"), 0);
    EXPECT_TRUE(holds(arguments, {"--dir", "/tmp"}));
    EXPECT_TRUE(holds(arguments, {"--dir", kWorkingDirectoryInside}));
    EXPECT_TRUE(holds(arguments, {"--chdir", "/"}));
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
    // / and /dev are made read-only after every mount.
    EXPECT_LT(position({"--ro-bind", "/players/p"}), position({"--remount-ro", "/"}));
    EXPECT_LT(position({"--ro-bind", "/opt/glimmo/bin/glimmo"}), position({"--remount-ro", "/"}));
    EXPECT_LT(position({"--dev", "/dev"}), position({"--remount-ro", "/dev"}));
}

TEST(BubblewrapArguments, TheStageThenTheCommandUnchanged) {
    const Arguments arguments = bubblewrapArguments(sampleRequest(), samplePlace());
    const Arguments ending = {"--", kStagePath, kStageArgument,   "1",      "2",  "3", "4",
                              "5",  "--",       "/players/p/run", "--fast", "a b"};
    ASSERT_GE(arguments.size(), ending.size());
    EXPECT_TRUE(std::equal(ending.begin(), ending.end(),
                           arguments.end() - static_cast<long>(ending.size())));
}

// A stage that serves a game's turns runs no command of its own.
TEST(BubblewrapArguments, AServingStageAndNoCommand) {
    SandboxPlace place = samplePlace();
    place.servesTurns = true;
    const Arguments arguments = bubblewrapArguments(sampleRequest(), place);
    const Arguments ending = {"--", kStagePath, kStageArgument, "1", "2", "3",
                              "4",  "5",        kServeArgument};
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
