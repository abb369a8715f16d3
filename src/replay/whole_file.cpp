/*
 * Writes bytes to a temporary file that takes the target's name only after it was written and
 * closed without error. The first error is kept and leads to one shared cleanup.
 */
#include "replay/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "replay/replay.h"

namespace glimmo::replay {

void writeFileWhole(const std::string& path, const std::string& bytes) {
    std::string temporary = path + ".XXXXXX";
    // Replaces the X's in place, so `temporary` holds the real name from here on.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        throw ReplayInputError("cannot write '" + path + "': " + std::strerror(errno));
    }
    // The mask can only be read by setting it, hence the second call. mkstemp creates the file for
    // its owner alone; mask 022 gives the usual 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    std::size_t written = 0;
    int error = 0;
    // A write may take only part of the bytes, so each round continues after those already
    // written.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        std::remove(temporary.c_str());
        throw ReplayInputError("cannot write '" + path + "': " + std::strerror(error));
    }
}

}  // namespace glimmo::replay
