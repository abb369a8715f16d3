#pragma once

// Descriptors that close themselves, and reading, writing and opening without
// ever following a link or blocking on a file that someone else made.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace glimmo::sandbox {

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int get() const { return descriptor_; }
    bool valid() const { return descriptor_ >= 0; }
    int release();

private:
    int descriptor_ = -1;
};

// Exactly `size` bytes, retried across interruptions; false at an error or
// an early end.
bool readExactly(int descriptor, char* buffer, std::size_t size);

// Copies `size` bytes from one descriptor to the other; when the source ends
// early, the rest is written as zeros, so that a stream of entries stays in
// step. False at an error.
bool copyBytes(int from, int to, std::uint64_t size);

// `name` in the directory `directory`, a directory itself: never through a
// link.
FileDescriptor openDirectoryAt(int directory, const char* name);

// `name` in `directory` for reading, only if it is a regular file (checked
// on the open descriptor, whose status lands in `status`).
FileDescriptor openRegularForReading(int directory, const char* name, struct stat& status);

// `name` in `directory` for writing, made if missing, emptied only once it is
// known to be a regular file; nothing when it is anything else.
FileDescriptor openRegularForWriting(int directory, const char* name, mode_t mode);

// The directory that holds `path` (relative, checked by the caller), reached
// from `root` one directory at a time; `leaf` gets the last component.
FileDescriptor openParentOf(int root, std::string_view path, std::string& leaf);

// The names in `directory` but "." and "..", sorted.
std::vector<std::string> namesIn(int directory);

}  // namespace glimmo::sandbox
