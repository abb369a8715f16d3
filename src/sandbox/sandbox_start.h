#pragma once

// Making a sandbox on the host, for one command or for a whole game: the
// request checked, the working directory listed for its copy, the cgroups
// made when the caller is root, and bubblewrap started with the stage, the
// sandbox's ends of the pipes placed in it and this process's ends kept here.

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "sandbox/file_descriptors.h"
#include "sandbox/sandbox.h"
#include "sandbox/sandbox_cgroups.h"
#include "sandbox/working_directory_copy.h"

namespace glimmo::sandbox {

// Throws SandboxRefused saying why no sandbox can be made.
[[noreturn]] void refuse(const std::string& why);

class StartedSandbox {
public:
    // Starts bubblewrap for `request`: with `channel` -1, its stage runs
    // `request.command`; otherwise `channel` is the listening socket of the
    // control channel and the stage serves a game's turns on it. Throws
    // SandboxRefused when no sandbox can be made.
    static std::unique_ptr<StartedSandbox> start(const SandboxRequest& request, int channel);

    StartedSandbox(const StartedSandbox&) = delete;
    StartedSandbox& operator=(const StartedSandbox&) = delete;

    // The working directory, absolute: the same path inside the sandbox.
    const std::string& workingDirectory() const { return workingDirectory_; }
    const WorkingDirectoryCopy& copy() const { return *copy_; }
    pid_t bubblewrap() const { return bubblewrap_; }

    // This process's ends of the pipes: the stage's standard output and
    // error, bubblewrap's JSON status, the archive going in and the changes
    // coming out.
    process::FileDescriptor output;
    process::FileDescriptor errors;
    process::FileDescriptor status;
    process::FileDescriptor archiveIn;
    process::FileDescriptor changes;

private:
    StartedSandbox() = default;

    std::string workingDirectory_;
    process::FileDescriptor directory_;
    std::optional<WorkingDirectoryCopy> copy_;
    std::optional<SandboxCgroups> cgroups_;  // removed after the sandbox has ended
    pid_t bubblewrap_ = -1;
};

// The most of bubblewrap's status output that is kept.
inline constexpr std::size_t kMaxStatusBytes = 64 * 1024;

// Whether bubblewrap's status output shows it set the sandbox up: it reports
// the command's pid once the namespaces exist.
bool bubblewrapSetUp(const std::string& statusOutput);

}  // namespace glimmo::sandbox
