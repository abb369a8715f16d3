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
    // A bound that the system may not offer: the sandbox is made without it.
    bool optional = false;
};

ControllerLimit processLimit(std::int64_t maxProcesses);
ControllerLimit memoryLimit(std::int64_t maxBytes);
// At most one core's worth of processor time for all the processes together,
// measured over periods of `periodMicroseconds`, so that no game takes the
// processor time of the games beside it. Optional: where no processor
// controller is offered, the sandbox's one session (sandbox/session_filter.h)
// is the bound.
ControllerLimit processorLimit(std::int64_t periodMicroseconds);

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
