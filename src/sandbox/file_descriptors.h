#pragma once

// Opening and listing without ever following a link or blocking on a file
// that someone else made.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "process/file_descriptor.h"

namespace glimmo::sandbox {

// `name` in the directory `directory`, a directory itself: never through a
// link.
process::FileDescriptor openDirectoryAt(int directory, const char* name);

// `name` in `directory` for reading, only if it is a regular file (checked
// on the open descriptor, whose status lands in `status`).
process::FileDescriptor openRegularForReading(int directory, const char* name, struct stat& status);

// `name` in `directory` for writing, made if missing, emptied only once it is
// known to be a regular file; nothing when it is anything else.
process::FileDescriptor openRegularForWriting(int directory, const char* name, mode_t mode);

// The directory that holds `path` (relative, checked by the caller), reached
// from `root` one directory at a time; `leaf` gets the last component.
process::FileDescriptor openParentOf(int root, std::string_view path, std::string& leaf);

// The names in `directory` but "." and "..", sorted.
std::vector<std::string> namesIn(int directory);

}  // namespace glimmo::sandbox
