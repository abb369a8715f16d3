#pragma once

// The argument vector that starts bubblewrap for one sandboxed command.

#include <string>
#include <vector>

#include "sandbox/sandbox.h"

namespace glimmo::sandbox {

// Where the sandbox is made: the directory it may write (also its working
// directory) and the descriptor bubblewrap reports its status on as JSON.
struct SandboxPlace {
    std::string workingDirectory;  // absolute
    int statusDescriptor = -1;
    // Whether the process count is bounded inside the sandbox, by prlimit
    // (RLIMIT_NPROC counts per user and namespace, so it must be set once the
    // sandbox's user namespace exists), or outside it, by a pids cgroup.
    bool processLimitInside = true;
};

// Everything after the program name: the system's directories read-only
// (those that are symbolic links on the host, such as /bin on a merged /usr,
// become the same links), the few files of /etc that programs and
// interpreters need, a fresh /proc, a minimal /dev and an empty /tmp; the
// working directory read-write; each allowed path read-only; every namespace
// unshared (user, process, network, IPC, UTS, cgroup), no capabilities, a
// session of its own; then the command, through prlimit, which sets the
// process limit, where that is set inside. `allowedPaths` are taken as
// absolute paths.
std::vector<std::string> bubblewrapArguments(const SandboxRequest& request,
                                             const SandboxPlace& place);

// The process limit as a prlimit option, hard and soft: one more than asked
// for, for the sandbox's own init, which runs as the same user.
std::string processLimitOption(const SandboxLimits& limits);

}  // namespace glimmo::sandbox
