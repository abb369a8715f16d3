#pragma once

// The stage's first steps, before anything of the command's exists: it makes
// itself untraceable, mounts the sandbox's writable places itself (tmpfs
// mounts bounded in bytes and in entries, which bubblewrap cannot bound in
// entries) and then gives up every capability, for good.

#include <string>

#include "sandbox/stage.h"

namespace glimmo::sandbox {

// The sizes of the sandbox's writable mounts, in bytes: /tmp and /dev/shm
// take a half and a quarter of the memory limit, the working directory the
// disk limit. Each holds at most the limit's count of entries.
struct TmpfsSizes {
    std::uint64_t temporary;
    std::uint64_t sharedMemory;
    std::uint64_t workingDirectory;
};
TmpfsSizes tmpfsSizes(const StageLimits& limits);

// The options of one of those mounts, as mount(2) takes them.
std::string tmpfsOptions(std::uint64_t bytes, std::uint64_t entries, bool everyoneMayWrite);

// Makes the stage non-dumpable (so that no process of the command can trace
// it or open its descriptors through /proc), mounts the working directory,
// /tmp and /dev/shm, enters the working directory and drops every
// capability. False, with the reason in `why`, when a step failed.
bool setUpStage(const StageLimits& limits, std::string& why);

}  // namespace glimmo::sandbox
