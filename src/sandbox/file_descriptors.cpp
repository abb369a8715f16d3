/*
 * Opens files and directories by single names relative to an open directory, and hands back owned
 * descriptors that are invalid on failure. The openers share one set of flags; those for regular
 * files judge the type on the descriptor after opening, so that the file checked is the file used.
 */
#include "sandbox/file_descriptors.h"

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "process/all_bytes.h"

namespace glimmo::sandbox {

namespace {

// O_NOFOLLOW guards only the last component of a path, which is why names are opened one at a
// time. O_NONBLOCK keeps the open from waiting at a FIFO that has no other end.
constexpr int kSafeOpen = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

}  // namespace

process::FileDescriptor openDirectoryAt(int directory, const char* name) {
    return process::FileDescriptor(openat(directory, name, O_RDONLY | O_DIRECTORY | kSafeOpen));
}

process::FileDescriptor openRegularForReading(int directory, const char* name,
                                              struct stat& status) {
    process::FileDescriptor file(openat(directory, name, O_RDONLY | kSafeOpen));
    if (!file.valid() || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return {};
    }
    return file;
}

process::FileDescriptor openRegularForWriting(int directory, const char* name, mode_t mode) {
    // The mode counts only when the file is created here; an existing one keeps its own.
    process::FileDescriptor file(openat(directory, name, O_WRONLY | O_CREAT | kSafeOpen, mode));
    struct stat status {};
    if (!file.valid() || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        ftruncate(file.get(), 0) != 0) {
        return {};
    }
    return file;
}

process::FileDescriptor openParentOf(int root, std::string_view path, std::string& leaf) {
    // A duplicate, so that the caller's root stays open when current is replaced. A path without a
    // slash returns this duplicate, with the whole path as leaf.
    process::FileDescriptor current(fcntl(root, F_DUPFD_CLOEXEC, 0));
    std::size_t start = 0;
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
         slash = path.find('/', start)) {
        const std::string name(path.substr(start, slash - start));
        // For \"a/b/c\" this opens a, then b inside it, and leaves \"c\" as leaf. The old
        // directory is closed only after the next has been opened from it.
        current = openDirectoryAt(current.get(), name.c_str());
        if (!current.valid()) {
            return {};
        }
        start = slash + 1;
    }
    leaf = std::string(path.substr(start));
    return current;
}

std::vector<std::string> namesIn(int directory) {
    std::vector<std::string> names;
    // Opened anew rather than duplicated, since a duplicate would share its reading position with
    // the caller's descriptor.
    const int listing = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* stream = listing >= 0 ? fdopendir(listing) : nullptr;
    if (stream == nullptr) {
        if (listing >= 0) {
            close(listing);
        }
        // A failure looks the same to the caller as an empty directory.
        return names;
    }
    while (const dirent* entry = readdir(stream)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    closedir(stream);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace glimmo::sandbox
