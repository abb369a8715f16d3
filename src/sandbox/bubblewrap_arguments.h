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
};

// Everything after the program name: the system's directories read-only
// (those that are symbolic links on the host, such as /bin on a merged /usr,
// become the same links), the few files of /etc that programs and
// interpreters need, a fresh /proc, a minimal /dev and an empty /tmp; the
// working directory read-write; each allowed path read-only; every namespace
// unshared (user, process, network, IPC, UTS, cgroup), no capabilities, a
// session of its own; then prlimit, which sets the limits and runs the
// command. `allowedPaths` are taken as absolute paths.
std::vector<std::string> bubblewrapArguments(const SandboxRequest& request,
                                             const SandboxPlace& place);

// The hard and soft limits, as prlimit options: bytes of address space and
// of any file, and processes. The process count allows one more than asked
// for, the sandbox's own init, which runs as the same user.
std::vector<std::string> limitOptions(const SandboxLimits& limits);

}  // namespace glimmo::sandbox
