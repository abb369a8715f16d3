#pragma once

// A pids cgroup of the sandbox's own, for when the caller is root.
//
// RLIMIT_NPROC is counted per user, and the kernel never applies it to
// processes whose real user is root on the host, which the sandbox's
// processes are when root starts it (user namespace or not). For root, the
// number of processes and threads is therefore bounded by the pids
// controller instead: a fresh cgroup below the caller's own, with pids.max
// set, that the sandbox is started in and that is removed afterwards.

#include <cstdint>
#include <optional>
#include <string>

namespace glimmo::sandbox {

class ProcessCgroup {
public:
    // Makes the cgroup, allowing `maxProcesses` processes and threads in it;
    // nothing when the system offers no pids controller that can be used.
    // Also removes the empty cgroups left by sandboxes that were killed
    // before they could remove their own.
    static std::optional<ProcessCgroup> create(std::int64_t maxProcesses);

    ProcessCgroup(ProcessCgroup&& other) noexcept;
    ProcessCgroup& operator=(ProcessCgroup&&) = delete;
    ProcessCgroup(const ProcessCgroup&) = delete;
    ProcessCgroup& operator=(const ProcessCgroup&) = delete;

    // Kills whatever is still in the cgroup and removes it.
    ~ProcessCgroup();

    // Moves the calling process into the cgroup (async-signal-safe, for a
    // child between fork and exec). False when it could not be moved.
    bool enter() const;

private:
    explicit ProcessCgroup(std::string directory);

    std::string directory_;
    std::string procsFile_;
};

}  // namespace glimmo::sandbox
