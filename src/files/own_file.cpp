#include "files/own_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glimmo {

namespace {

// O_NONBLOCK: opening a named pipe returns at once (or fails) instead of
// waiting for a writer or reader; regular files ignore it. O_LARGEFILE lets a
// 32-bit build open files beyond 2 GiB.
constexpr int kCommonFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_LARGEFILE;
constexpr mode_t kNewFileMode = 0666;

int keepIfRegular(int descriptor) {
    if (descriptor < 0) {
        return -1;
    }
    // fstat64: a 32-bit build's plain fstat fails (EOVERFLOW) on files beyond 2 GiB.
    struct stat64 status {};
    if (::fstat64(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        errno = EINVAL;
        return -1;
    }
    return descriptor;
}

}  // namespace

int openOwnFileForReading(const char* name) {
    return keepIfRegular(::open(name, O_RDONLY | kCommonFlags));
}

bool ownFileIsPresent(const char* name) {
    const int descriptor = ::open(name, O_RDONLY | kCommonFlags);
    if (descriptor < 0) {
        return errno == ELOOP;
    }
    ::close(descriptor);
    return true;
}

int openOwnFileForWriting(const char* name) {
    return keepIfRegular(::open(name, O_WRONLY | O_CREAT | kCommonFlags, kNewFileMode));
}

}  // namespace glimmo
