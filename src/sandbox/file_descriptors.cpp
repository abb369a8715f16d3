#include "sandbox/file_descriptors.h"

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "process/all_bytes.h"

namespace glimmo::sandbox {

namespace {

constexpr int kSafeOpen = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr std::size_t kCopyChunk = 64 * 1024;

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
        descriptor_ = other.release();
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

int FileDescriptor::release() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
}

bool readExactly(int descriptor, char* buffer, std::size_t size) {
    while (size > 0) {
        const ssize_t count = read(descriptor, buffer, size);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        buffer += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

bool copyBytes(int from, int to, std::uint64_t size) {
    char buffer[kCopyChunk];
    bool ended = false;
    while (size > 0) {
        const std::size_t chunk =
            static_cast<std::size_t>(std::min<std::uint64_t>(size, kCopyChunk));
        ssize_t count = 0;
        if (!ended) {
            count = read(from, buffer, chunk);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0) {
                return false;
            }
            ended = count == 0;
        }
        if (ended) {
            std::fill(buffer, buffer + chunk, '\0');
            count = static_cast<ssize_t>(chunk);
        }
        if (!process::writeAll(to, std::string_view(buffer, static_cast<std::size_t>(count)))) {
            return false;
        }
        size -= static_cast<std::uint64_t>(count);
    }
    return true;
}

FileDescriptor openDirectoryAt(int directory, const char* name) {
    return FileDescriptor(openat(directory, name, O_RDONLY | O_DIRECTORY | kSafeOpen));
}

FileDescriptor openRegularForReading(int directory, const char* name, struct stat& status) {
    FileDescriptor file(openat(directory, name, O_RDONLY | kSafeOpen));
    if (!file.valid() || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return {};
    }
    return file;
}

FileDescriptor openRegularForWriting(int directory, const char* name, mode_t mode) {
    FileDescriptor file(openat(directory, name, O_WRONLY | O_CREAT | kSafeOpen, mode));
    struct stat status {};
    if (!file.valid() || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        ftruncate(file.get(), 0) != 0) {
        return {};
    }
    return file;
}

FileDescriptor openParentOf(int root, std::string_view path, std::string& leaf) {
    FileDescriptor current(fcntl(root, F_DUPFD_CLOEXEC, 0));
    std::size_t start = 0;
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
         slash = path.find('/', start)) {
        const std::string name(path.substr(start, slash - start));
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
    const int listing = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* stream = listing >= 0 ? fdopendir(listing) : nullptr;
    if (stream == nullptr) {
        if (listing >= 0) {
            close(listing);
        }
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
