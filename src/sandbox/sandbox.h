#pragma once

// Running one command inside a bubblewrap sandbox with limits: the system's
// programs and libraries read-only, the current directory the only place it
// may write, its own process, network and IPC namespaces, and bounds on its
// address space, process count and file size. Nothing here knows what the
// command is for.

#include <cstdint>
#include <string>
#include <vector>

namespace glimmo::sandbox {

inline constexpr std::int64_t kDefaultMemoryMib = 1024;
inline constexpr std::int64_t kDefaultProcesses = 64;
inline constexpr std::int64_t kDefaultFileSizeMib = 64;

// The exit status when no sandbox can be made; the command is not run then.
inline constexpr int kRefusedStatus = 2;

struct SandboxLimits {
    std::int64_t memoryMib = kDefaultMemoryMib;      // address space of each process
    std::int64_t processes = kDefaultProcesses;      // processes and threads, all together
    std::int64_t fileSizeMib = kDefaultFileSizeMib;  // any one file written
};

struct SandboxRequest {
    std::vector<std::string> command;       // program and its arguments, run as given
    std::vector<std::string> allowedPaths;  // made visible read-only, at the same path
    SandboxLimits limits;
    std::string bubblewrapPath = "/usr/bin/bwrap";
    std::string prlimitPath = "/usr/bin/prlimit";
};

// Runs the command in the sandbox, with the current directory as its working
// directory, and waits for it. Returns the command's exit status (128 + the
// signal's number when a signal ended it). When no sandbox can be made, writes
// one line on `err` saying why and returns kRefusedStatus without running the
// command. Every process of the sandbox is gone when this returns.
int runSandboxed(const SandboxRequest& request, std::string& err);

}  // namespace glimmo::sandbox
