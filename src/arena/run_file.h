#pragma once

// Reading back what a player could have made or replaced in its run directory:
// never through a symbolic link, never blocking on a FIFO or a device, regular
// files only, and no more than a bound.

#include <cstddef>
#include <optional>
#include <string>

namespace glimmo::arena {

// The largest zaznam.txt that the arena reads back.
inline constexpr std::size_t kRecordLimit = 64 * 1024 * 1024;

struct RunFileRead {
    std::optional<std::string> bytes;  // the file's content when it could be read
    std::string problem;               // otherwise what is wrong, naming the file
};

// Opens a run directory without following a link at its last step (read-only,
// close-on-exec); -1 with errno set when it cannot.
int openRunDirectory(const std::string& path);

// Reads `name` of the open directory.
RunFileRead readRunFile(int directory, const std::string& name, std::size_t limit);

// Reads `name` of the run directory at `path`.
RunFileRead readRunFile(const std::string& path, const std::string& name, std::size_t limit);

}  // namespace glimmo::arena
