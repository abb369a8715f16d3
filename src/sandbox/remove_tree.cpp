#include "sandbox/remove_tree.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sandbox/file_descriptors.h"

namespace glimmo::sandbox {

namespace {

// A directory on the way down from the tree's top: its name in the one above
// and what it was when it was entered, so that a way back up that leads
// elsewhere (a directory moved meanwhile) is noticed.
struct Level {
    std::string name;
    dev_t device;
    ino_t inode;
};

bool isLevel(int directory, const Level& level) {
    struct stat status {};
    return fstat(directory, &status) == 0 && status.st_dev == level.device &&
           status.st_ino == level.inode;
}

// Removes every entry of `directory` that is no directory; `inner` gets the
// name of a directory still in it, if there is one. False at an entry that
// cannot be removed.
bool removeAllButDirectories(int directory, std::optional<std::string>& inner) {
    inner.reset();
    for (const std::string& name : namesIn(directory)) {
        struct stat status {};
        if (fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) {
                continue;
            }
            return false;
        }
        if (S_ISDIR(status.st_mode)) {
            inner = name;
        } else if (unlinkat(directory, name.c_str(), 0) != 0 && errno != ENOENT) {
            return false;
        }
    }
    return true;
}

// The directory at the end of `levels`, reached again from `top` one level at
// a time, each checked to be the one entered on the way down.
process::FileDescriptor reopen(int top, const std::vector<Level>& levels) {
    process::FileDescriptor current(fcntl(top, F_DUPFD_CLOEXEC, 0));
    for (const Level& level : levels) {
        current = openDirectoryAt(current.get(), level.name.c_str());
        if (!current.valid() || !isLevel(current.get(), level)) {
            errno = current.valid() ? ESTALE : errno;
            return {};
        }
    }
    return current;
}

// The directory above `current`, the second to last of `levels`: through
// "..", which holds no descriptor per level, or when that leads elsewhere
// from the top again.
process::FileDescriptor openAbove(int current, int top, const std::vector<Level>& levels) {
    process::FileDescriptor above(openat(current, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (above.valid() && isLevel(above.get(), levels.back())) {
        return above;
    }
    return reopen(top, levels);
}

// Enters the directory `name` in `current`, adding it to `levels`.
process::FileDescriptor enter(int current, const std::string& name, std::vector<Level>& levels) {
    process::FileDescriptor inner = openDirectoryAt(current, name.c_str());
    struct stat status {};
    if (!inner.valid() || fstat(inner.get(), &status) != 0) {
        return {};
    }
    levels.push_back({name, status.st_dev, status.st_ino});
    return inner;
}

}  // namespace

// Depth first, holding the directory it is in and, for a moment, the one it
// enters or returns to, whatever the depth: the way back up is "..", checked
// against what each level was on the way down.
bool removeTree(int parent, const std::string& name) {
    struct stat status {};
    if (fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT;
    }
    if (!S_ISDIR(status.st_mode)) {
        return unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT;
    }
    std::vector<Level> levels;
    process::FileDescriptor current = enter(parent, name, levels);
    if (!current.valid()) {
        return false;
    }
    for (;;) {
        std::optional<std::string> inner;
        if (!removeAllButDirectories(current.get(), inner)) {
            return false;
        }
        if (inner) {
            current = enter(current.get(), *inner, levels);
            if (!current.valid()) {
                return false;
            }
            continue;
        }
        const std::string emptied = levels.back().name;
        levels.pop_back();
        current = levels.empty() ? process::FileDescriptor(fcntl(parent, F_DUPFD_CLOEXEC, 0))
                                 : openAbove(current.get(), parent, levels);
        if (!current.valid() ||
            (unlinkat(current.get(), emptied.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)) {
            return false;
        }
        if (levels.empty()) {
            return true;
        }
    }
}

bool removeTree(const std::string& path) {
    const std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
    std::filesystem::path leaf = normal.filename();
    std::filesystem::path above = normal.parent_path();
    if (leaf.empty()) {  // a trailing slash
        leaf = above.filename();
        above = above.parent_path();
    }
    if (leaf.empty() || leaf == "." || leaf == "..") {
        errno = EINVAL;
        return false;
    }
    const process::FileDescriptor parent(
        open(above.empty() ? "." : above.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid()) {
        return errno == ENOENT;  // nothing there to remove
    }
    return removeTree(parent.get(), leaf.string());
}

}  // namespace glimmo::sandbox
