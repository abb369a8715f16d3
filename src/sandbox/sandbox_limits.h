#pragma once

// The sandbox's limits as options: one row a limit, from which both commands'
// options and their help, the words that pass them on, their checks, a
// roster's keys and arena.json's fields are all made. A limit added here (and
// to SandboxLimits, and where the stage applies it) is a limit everywhere.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "sandbox/sandbox.h"

namespace glimmo::sandbox {

struct LimitOption {
    std::string_view name;          // the option without its dashes; a roster's key
    std::string_view jsonKey;       // its field in arena.json
    std::string_view metavariable;  // in the help: MIB or N
    std::int64_t most;              // the least is 1
    std::int64_t SandboxLimits::*field;
    std::string_view help;  // what it bounds, a phrase for --help

    std::string option() const { return "--" + std::string(name); }
    std::int64_t byDefault() const { return SandboxLimits{}.*field; }
};

inline constexpr std::array<LimitOption, 5> kLimitOptions = {{
    {"memory", "memory_mib", "MIB", kMostMib, &SandboxLimits::memoryMib,
     "the memory in MiB: each process's address space; as root also all processes and "
     "in-memory files together, otherwise /tmp and /dev/shm within it"},
    {"processes", "processes", "N", kMostProcesses, &SandboxLimits::processes,
     "the processes and threads, all together"},
    {"file-size", "file_size_mib", "MIB", kMostMib, &SandboxLimits::fileSizeMib,
     "the size of any one file written, in MiB"},
    {"disk", "disk_mib", "MIB", kMostMib, &SandboxLimits::diskMib,
     "all that the working directory may hold, in MiB"},
    {"files", "files", "N", kMostFiles, &SandboxLimits::files,
     "the entries (files, directories, links) that the working directory, /tmp and /dev/shm "
     "may each hold"},
}};

// Whether `value` lies within the limit's range.
inline bool isWithin(const LimitOption& limit, std::int64_t value) {
    return value >= 1 && value <= limit.most;
}

}  // namespace glimmo::sandbox
