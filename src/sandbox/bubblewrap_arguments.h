#pragma once

// The argument vector that starts bubblewrap for one sandboxed command.

#include <string>
#include <vector>

#include "sandbox/sandbox.h"
#include "sandbox/stage.h"

namespace glimmo::sandbox {

// How the sandbox is made: the descriptor bubblewrap reports its status on as
// JSON, the host's path of the stage's executable, the limits the stage sets,
// whether it serves the turns of a game instead of running the command, and
// the variables passed on with their values.
struct SandboxPlace {
    int statusDescriptor = -1;
    std::string stageProgram;
    StageLimits stageLimits;
    bool servesTurns = false;
    std::vector<std::pair<std::string, std::string>> variables;
};

// The command's environment, whatever the caller's: a search path of the
// system's directories, its working directory as its home, and a UTF-8
// locale that every system has; then the variables passed on.
inline constexpr const char* kSandboxPath = "/usr/local/bin:/usr/bin:/bin";
inline constexpr const char* kSandboxLocale = "C.UTF-8";

// Everything after the program name: the system's directories read-only
// (those that are symbolic links on the host, such as /bin on a merged /usr,
// become the same links), the few files of /etc that programs and
// interpreters need, a fresh /proc, a minimal /dev; the mount points of /tmp
// and the working directory, which the stage mounts; each allowed path
// read-only; the stage's executable read-only; then / and /dev made
// read-only; every namespace unshared (user, process, network, IPC, UTS,
// cgroup) and no new user namespace allowed inside; the stage as process 1
// with only the capabilities it needs to mount (it drops them before any
// command runs), in a session of its own, with a fresh environment; then the
// stage, which runs the command. `allowedPaths` are taken as absolute.
std::vector<std::string> bubblewrapArguments(const SandboxRequest& request,
                                             const SandboxPlace& place);

}  // namespace glimmo::sandbox
