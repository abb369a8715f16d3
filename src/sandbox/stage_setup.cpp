#include "sandbox/stage_setup.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "sandbox/file_descriptors.h"

namespace glimmo::sandbox {

namespace {

// The highest capability number the kernel may know of, well beyond today's.
constexpr int kHighestCapability = 63;

bool failed(std::string& why, const std::string& step) {
    why = step + ": " + std::strerror(errno);
    return false;
}

// A mount point as /proc/self/mountinfo writes it, its octal escapes (of
// space, tab, newline and backslash) undone.
std::string unescapedMountPoint(const std::string& field) {
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    std::string path;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
            isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            path += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0'));
            i += 3;
        } else {
            path += field[i];
        }
    }
    return path;
}

bool lies(const std::string& path, const std::string& under) {
    return path.size() > under.size() && path.compare(0, under.size(), under) == 0 &&
           path[under.size()] == '/';
}

// An allowed path that bubblewrap bound below a place the stage mounts over:
// kept open, to be bound again on top.
struct CoveredMount {
    std::string path;
    process::FileDescriptor source;
    bool directory = false;
};

// The outermost mounts below `place`, opened before they are covered.
std::vector<CoveredMount> mountsBelow(const std::string& place) {
    std::vector<std::string> paths;
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i < 5 && fields >> field; ++i) {
        }
        const std::string path = unescapedMountPoint(field);
        if (lies(path, place)) {
            paths.push_back(path);
        }
    }
    std::vector<CoveredMount> covered;
    for (const std::string& path : paths) {
        bool inner = false;
        for (const std::string& other : paths) {
            inner = inner || lies(path, other);
        }
        struct stat status {};
        process::FileDescriptor source(open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!inner && source.valid() && fstat(source.get(), &status) == 0) {
            covered.push_back({path, std::move(source), S_ISDIR(status.st_mode)});
        }
    }
    return covered;
}

// The mount point of `mount` made afresh below its place, with the
// directories that lead to it.
bool makeMountPoint(const CoveredMount& mount) {
    for (std::size_t slash = mount.path.find('/', 1); slash != std::string::npos;
         slash = mount.path.find('/', slash + 1)) {
        const std::string parent = mount.path.substr(0, slash);
        if (mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
    }
    if (mount.directory) {
        return mkdir(mount.path.c_str(), 0755) == 0 || errno == EEXIST;
    }
    const process::FileDescriptor file(
        open(mount.path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
    return file.valid();
}

// A tmpfs over `place`, with whatever was bound below it bound again on top
// (read-only, as the binds are).
bool mountTmpfs(const char* place, std::uint64_t bytes, std::uint64_t entries,
                bool everyoneMayWrite) {
    const std::vector<CoveredMount> covered = mountsBelow(place);
    const std::string options = tmpfsOptions(bytes, entries, everyoneMayWrite);
    if (mount("tmpfs", place, "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        return false;
    }
    for (const CoveredMount& kept : covered) {
        const std::string source = "/proc/self/fd/" + std::to_string(kept.source.get());
        if (!makeMountPoint(kept) ||
            mount(source.c_str(), kept.path.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
            return false;
        }
    }
    return true;
}

// Empties the bounding, ambient, inheritable, permitted and effective sets:
// nothing the stage starts can get a capability back, even as root of the
// sandbox's user namespace.
bool dropEveryCapability() {
    for (int capability = 0; capability <= kHighestCapability; ++capability) {
        if (prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0 && errno != EINVAL) {
            return false;
        }
    }
    if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL) {
        return false;
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capset, &header, none) != 0) {
        return false;
    }
    __user_cap_data_struct left[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, left) != 0) {
        return false;
    }
    for (const auto& set : left) {
        if (set.effective != 0 || set.permitted != 0 || set.inheritable != 0) {
            errno = EPERM;
            return false;
        }
    }
    return true;
}

}  // namespace

TmpfsSizes tmpfsSizes(const StageLimits& limits) {
    return {limits.memoryBytes / 2, limits.memoryBytes / 4, limits.diskBytes};
}

std::string tmpfsOptions(std::uint64_t bytes, std::uint64_t entries, bool everyoneMayWrite) {
    // The mount's root is an entry too.
    return "size=" + std::to_string(bytes) + ",nr_inodes=" + std::to_string(entries + 1) +
           (everyoneMayWrite ? ",mode=1777" : ",mode=0755");
}

bool setUpStage(const StageLimits& limits, std::string& why) {
    if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        return failed(why, "cannot make itself untraceable");
    }
    // A mount namespace of the stage's own user namespace, where it may
    // mount; what bubblewrap mounted stays as it was, read-only.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return failed(why, "cannot make its mount namespace");
    }
    const TmpfsSizes sizes = tmpfsSizes(limits);
    if (!mountTmpfs(kWorkingDirectoryInside, sizes.workingDirectory, limits.files, false) ||
        !mountTmpfs("/tmp", sizes.temporary, limits.files, true) ||
        !mountTmpfs("/dev/shm", sizes.sharedMemory, limits.files, true)) {
        return failed(why, "cannot mount its working directory, /tmp or /dev/shm");
    }
    if (chdir(kWorkingDirectoryInside) != 0) {
        return failed(why, "cannot enter its working directory");
    }
    if (!dropEveryCapability()) {
        return failed(why, "cannot drop its capabilities");
    }
    return true;
}

}  // namespace glimmo::sandbox
