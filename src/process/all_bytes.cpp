#include "process/all_bytes.h"

#include <unistd.h>

#include <cerrno>

namespace glimmo::process {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

}  // namespace

bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = write(descriptor, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

bool readAll(int descriptor, std::string& into) {
    char buffer[kReadChunk];
    for (;;) {
        const ssize_t count = read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return count == 0;
        }
        into.append(buffer, static_cast<std::size_t>(count));
    }
}

}  // namespace glimmo::process
