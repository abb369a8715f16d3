#pragma once

// Running one command inside a bubblewrap sandbox with limits: the system's
// programs and libraries read-only, a copy of the current directory (a tmpfs
// of bounded size, whose changes are copied back afterwards) the only place it
// may write, its own process, network and IPC namespaces, its standard output
// and error pipes of the sandbox's own, and bounds on its memory, process
// count, file size and disk. Nothing here knows what the command is for.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/turn_channel.h"

namespace glimmo::sandbox {

inline constexpr std::int64_t kDefaultMemoryMib = 1024;
inline constexpr std::int64_t kDefaultProcesses = 64;
inline constexpr std::int64_t kDefaultFileSizeMib = 64;
inline constexpr std::int64_t kDefaultDiskMib = 256;
inline constexpr std::int64_t kDefaultFiles = 65536;

// Besides the command's own processes, the sandbox holds bubblewrap's monitor
// (in the pids cgroup only), the sandbox's init and the stage.
inline constexpr std::int64_t kSandboxOwnProcesses = 3;
// The largest limits: the processes with the sandbox's own within the
// largest count of processes that Linux allows (4194304); a size in MiB far
// from overflowing as bytes.
inline constexpr std::int64_t kMostProcesses = 4194304 - kSandboxOwnProcesses;
inline constexpr std::int64_t kMostMib = std::int64_t{1} << 40;
// The most entries the working directory, /tmp or /dev/shm may be given:
// each is an inode that the kernel keeps in memory.
inline constexpr std::int64_t kMostFiles = std::int64_t{1} << 24;

// No sandbox can be made, or its stage cannot run the command; the command
// is not run then. The message is one line that says why.
class SandboxRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The exit status of `glimmo sandbox` when it refuses, as of tools that run a
// command for "the tool itself failed": a command's own status of 2 (or
// anything below 125, or 128 + a signal) is told apart from it.
inline constexpr int kRefusedStatus = GLIMMO_TURN_FAILED_STATUS;

struct SandboxLimits {
    bool operator==(const SandboxLimits&) const = default;

    // Each process's address space; as root also all processes and tmpfs
    // mounts together (a memory cgroup); otherwise /tmp and /dev/shm are sized
    // within it.
    std::int64_t memoryMib = kDefaultMemoryMib;
    std::int64_t processes = kDefaultProcesses;      // processes and threads, all together
    std::int64_t fileSizeMib = kDefaultFileSizeMib;  // any one file written
    std::int64_t diskMib = kDefaultDiskMib;          // all of the working directory
    // The entries (files, directories, links) that the working directory, and
    // each of /tmp and /dev/shm, may hold.
    std::int64_t files = kDefaultFiles;
};

// Whether `name` can name a passed variable: letters, digits and '_', not
// starting with a digit.
bool isVariableName(std::string_view name);

struct SandboxRequest {
    std::vector<std::string> command;       // program and its arguments, run as given
    std::vector<std::string> allowedPaths;  // made visible read-only, at the same path
    // Names in the current directory that the command neither sees nor
    // changes: they are not copied in, and nothing is copied back over them.
    std::vector<std::string> privateNames;
    // Variables of this process's environment passed on, by name, to the
    // command's otherwise fresh one.
    std::vector<std::string> passedVariables;
    SandboxLimits limits;
    std::string bubblewrapPath = "/usr/bin/bwrap";
    // An executable that runs the stage (see sandbox/stage.h) when given its
    // hidden argument; empty for the running program itself.
    std::string stageProgram;
};

// Runs the command in the sandbox, with (a copy of) the current directory as
// its working directory, and waits for it; what it wrote on standard output
// and error is passed on to this process's, and its changes to the directory
// are copied back, before this returns. Returns the command's exit status (128 + the
// signal's number when a signal ended it). Throws SandboxRefused, without
// running the command, when no sandbox can be made. Every process of the
// sandbox is gone when this returns.
int runSandboxed(const SandboxRequest& request);

}  // namespace glimmo::sandbox
