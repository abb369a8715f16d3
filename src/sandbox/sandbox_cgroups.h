#pragma once

// The cgroups of one sandbox, for when the caller is root.
//
// RLIMIT_NPROC is counted per user, and the kernel never applies it to
// processes whose real user is root on the host, which the sandbox's
// processes are when root starts it (user namespace or not). For root, the
// number of processes and threads is therefore bounded by the pids
// controller instead, and the memory of all the sandbox's processes and of
// its tmpfs mounts together (tmpfs pages are charged to the writer's cgroup)
// by the memory controller: a fresh cgroup below the caller's own in each
// hierarchy that holds one of them (one cgroup for both in a unified, v2,
// hierarchy), that the sandbox is started in and that is removed afterwards.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmo::sandbox {

// One controller's bound, as written to the cgroup's files: `v1` where the
// controller has a hierarchy of its own, `v2` in the unified one. A setting
// whose file is missing (swap accounting, for one) is left out.
struct CgroupSetting {
    std::string file;
    std::string value;
};
struct ControllerLimit {
    std::string controller;
    std::vector<CgroupSetting> v1;
    std::vector<CgroupSetting> v2;
};

ControllerLimit processLimit(std::int64_t maxProcesses);
ControllerLimit memoryLimit(std::int64_t maxBytes);

class SandboxCgroups {
public:
    // Makes the cgroups with the limits; nothing when the system offers no
    // usable hierarchy for one of the controllers. Also removes the empty
    // cgroups left by sandboxes that were killed before they could remove
    // their own.
    static std::optional<SandboxCgroups> create(const std::vector<ControllerLimit>& limits);

    SandboxCgroups(SandboxCgroups&& other) noexcept = default;
    SandboxCgroups& operator=(SandboxCgroups&&) = delete;
    SandboxCgroups(const SandboxCgroups&) = delete;
    SandboxCgroups& operator=(const SandboxCgroups&) = delete;

    // Kills whatever is still in the cgroups and removes them.
    ~SandboxCgroups();

    // Moves the calling process into every cgroup (async-signal-safe, for a
    // child between fork and exec). False when it could not be moved.
    bool enter() const;

private:
    SandboxCgroups() = default;

    std::vector<std::string> directories_;
    std::vector<std::string> procsFiles_;
};

}  // namespace glimmo::sandbox
