/*
 * Reads a whole file from a run directory into memory, or says why it did not. The overload taking
 * a path opens the directory and hands its descriptor to the other, which opens the name relative
 * to it, checks the opened file and then reads it to its end.
 */
#include "arena/run_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "process/file_descriptor.h"

namespace glimmo::arena {

namespace {

RunFileRead failed(const std::string& name, const std::string& what) {
    return RunFileRead{std::nullopt, name + " " + what};
}

}  // namespace

int openRunDirectory(const std::string& path) {
    // The caller owns the descriptor and has to close it.
    return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

RunFileRead readRunFile(int directory, const std::string& name, std::size_t limit) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before fstat() could
    // tell what it is.
    const process::FileDescriptor file(
        openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        return failed(name, errno == ELOOP
                                ? "is a symbolic link"
                                : std::string("cannot be opened: ") + std::strerror(errno));
    }
    struct stat info {};
    if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return failed(name, "is not a regular file");
    }
    // Refuses a large file before reading any of it; one of exactly `limit` bytes passes.
    if (static_cast<std::size_t>(info.st_size) > limit) {
        return failed(name, "is larger than " + std::to_string(limit) + " bytes");
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(file.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return failed(name, std::string("cannot be read: ") + std::strerror(errno));
        }
        if (got == 0) {
            return RunFileRead{std::move(bytes), ""};
        }
        // Checked again because the file may grow after fstat(): the size seen there does not
        // bound what read() returns.
        if (bytes.size() + static_cast<std::size_t>(got) > limit) {
            return failed(name, "is larger than " + std::to_string(limit) + " bytes");
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

RunFileRead readRunFile(const std::string& path, const std::string& name, std::size_t limit) {
    const process::FileDescriptor directory(openRunDirectory(path));
    if (directory.get() < 0) {
        return failed(path,
                      std::string("cannot be opened as a directory: ") + std::strerror(errno));
    }
    return readRunFile(directory.get(), name, limit);
}

}  // namespace glimmo::arena
