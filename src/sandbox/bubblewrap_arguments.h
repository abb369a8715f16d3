#pragma once

// The argument vector that starts bubblewrap for one sandboxed command.

#include <string>
#include <vector>

#include "sandbox/sandbox.h"
#include "sandbox/stage.h"

namespace glimmo::sandbox {

// Where the sandbox is made: its working directory (a tmpfs inside, at the
// host's path), the descriptor bubblewrap reports its status on as JSON, the
// host's path of the stage's executable, the limits the stage sets and
// whether it serves the turns of a game instead of running the command.
struct SandboxPlace {
    std::string workingDirectory;  // absolute
    int statusDescriptor = -1;
    std::string stageProgram;
    StageLimits stageLimits;
    bool servesTurns = false;
};

// The sizes of the sandbox's tmpfs mounts, in bytes: /tmp and /dev/shm take
// a half and a quarter of the memory limit, the working directory the disk
// limit.
struct TmpfsSizes {
    std::uint64_t temporary;
    std::uint64_t sharedMemory;
    std::uint64_t workingDirectory;
};
TmpfsSizes tmpfsSizes(const SandboxLimits& limits);

// Everything after the program name: the system's directories read-only
// (those that are symbolic links on the host, such as /bin on a merged /usr,
// become the same links), the few files of /etc that programs and
// interpreters need, a fresh /proc, a minimal /dev; sized tmpfs mounts for
// /tmp, /dev/shm and the working directory; each allowed path read-only; the
// stage's executable read-only; then / and /dev made read-only, so that no
// other tmpfs can be filled; every namespace unshared (user, process,
// network, IPC, UTS, cgroup), no capabilities, a session of its own; then
// the stage, which runs the command. `allowedPaths` are taken as absolute.
std::vector<std::string> bubblewrapArguments(const SandboxRequest& request,
                                             const SandboxPlace& place);

}  // namespace glimmo::sandbox
