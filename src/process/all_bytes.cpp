/*
 * Repeats read and write until the whole amount has moved, since one call may move less than asked
 * or be interrupted by a signal. The functions neither open nor close descriptors, and what was
 * moved before a failure stays moved. copyBytes writes through writeAll; the others stand alone.
 */
#include "process/all_bytes.h"

#include <unistd.h>

#include <algorithm>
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
        // After a short write of 4 bytes out of 10, the next one starts at the fifth.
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
            // 0 is the end of input and so success here; below 0 is an error.
            return count == 0;
        }
        into.append(buffer, static_cast<std::size_t>(count));
    }
}

bool readExactly(int descriptor, char* buffer, std::size_t size) {
    while (size > 0) {
        const ssize_t count = read(descriptor, buffer, size);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // An end of input is a failure here, as bytes are still wanted; the buffer may then be
        // partly filled.
        if (count <= 0) {
            return false;
        }
        buffer += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

bool copyBytes(int from, int to, std::uint64_t size) {
    char buffer[kReadChunk];
    bool ended = false;
    while (size > 0) {
        const std::size_t chunk =
            static_cast<std::size_t>(std::min<std::uint64_t>(size, kReadChunk));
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
        // With 100 bytes to copy and a source of 60, the first round copies 60; the second reads
        // 0, sets `ended` and writes 40 zeros. Once set, the source is not read again.
        if (ended) {
            std::fill(buffer, buffer + chunk, '\0');
            count = static_cast<ssize_t>(chunk);
        }
        if (!writeAll(to, std::string_view(buffer, static_cast<std::size_t>(count)))) {
            return false;
        }
        size -= static_cast<std::uint64_t>(count);
    }
    return true;
}

}  // namespace glimmo::process
