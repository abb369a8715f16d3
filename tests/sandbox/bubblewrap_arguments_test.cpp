#include "sandbox/bubblewrap_arguments.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    request.limits = {512, 10, 3};
    return request;
}

TEST(BubblewrapArguments, NamespacesAndSession) {
    const Arguments arguments = bubblewrapArguments(sampleRequest(), {"/work/game", 3});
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
    const Arguments arguments = bubblewrapArguments(sampleRequest(), {"/work/game", 3});
    EXPECT_TRUE(holds(arguments, {"--bind", "/work/game", "/work/game"}));
    EXPECT_TRUE(holds(arguments, {"--chdir", "/work/game"}));
    EXPECT_TRUE(holds(arguments, {"--ro-bind", "/players/p", "/players/p"}));
    EXPECT_TRUE(holds(arguments, {"--ro-bind", "/opt/lang", "/opt/lang"}));
    EXPECT_TRUE(holds(arguments, {"--proc", "/proc"}));
    EXPECT_TRUE(holds(arguments, {"--dev", "/dev"}));
    EXPECT_TRUE(holds(arguments, {"--tmpfs", "/tmp"}));
    EXPECT_TRUE(holds(arguments, {"--ro-bind-try", "/usr", "/usr"}));
    // The only writable bind is the working directory; nothing of the host's
    // homes, /tmp, /etc as a whole, /run or /var is bound.
    EXPECT_EQ(std::count(arguments.begin(), arguments.end(), "--bind"), 1);
    for (const char* hidden : {"/home", "/root", "/etc", "/run", "/var", "/sys", "/"}) {
        EXPECT_FALSE(holds(arguments, {hidden, hidden})) << hidden;
    }
    // Allowed paths come after the working directory, so that one inside it
    // stays read-only.
    const auto work = std::find(arguments.begin(), arguments.end(), "--bind");
    const auto allowed = std::find(arguments.begin(), arguments.end(), "/players/p");
    EXPECT_LT(work, allowed);
}

TEST(BubblewrapArguments, ProcessLimitThenTheCommandUnchanged) {
    const Arguments inside = bubblewrapArguments(sampleRequest(), {"/work/game", 3, true});
    const Arguments withPrlimit = {
        "--", "/usr/bin/prlimit", "--nproc=11", "--", "/players/p/run", "--fast", "a b"};
    ASSERT_GE(inside.size(), withPrlimit.size());
    EXPECT_TRUE(std::equal(withPrlimit.begin(), withPrlimit.end(),
                           inside.end() - static_cast<long>(withPrlimit.size())));

    // With the processes bounded by a cgroup, bubblewrap runs the command itself.
    const Arguments outside = bubblewrapArguments(sampleRequest(), {"/work/game", 3, false});
    const Arguments direct = {"--die-with-parent", "--json-status-fd", "3",  "--",
                              "/players/p/run",    "--fast",           "a b"};
    EXPECT_TRUE(
        std::equal(direct.begin(), direct.end(), outside.end() - static_cast<long>(direct.size())));
}

TEST(BubblewrapArguments, DefaultProcessLimit) {
    EXPECT_EQ(processLimitOption(SandboxLimits{}), "--nproc=65");
}

}  // namespace
}  // namespace glimmo::sandbox
