/*
 * Drains several pipes from one thread, so that a writer filling one pipe is not stuck while
 * another is being read. Each round polls the pipes still open, reads at most one chunk from each
 * ready one and drops those that have finished. The caller keeps the RelayedPipe objects alive
 * throughout and finds the kept bytes in them afterwards.
 */
#include "sandbox/output_relay.h"

#include <cerrno>
#include <string_view>

#include <poll.h>
#include <unistd.h>

#include "process/all_bytes.h"
#include "sandbox/file_descriptors.h"

namespace glimmo::sandbox {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// False at the pipe's end.
bool relayOnce(RelayedPipe& pipe) {
    char buffer[kChunk];
    const ssize_t count = read(pipe.from, buffer, sizeof buffer);
    if (count < 0) {
        // An interrupted or empty read is no end: the pipe stays in the set and is polled again.
        return errno == EINTR || errno == EAGAIN;
    }
    if (count == 0) {
        return false;
    }
    const std::string_view bytes(buffer, static_cast<std::size_t>(count));
    if (pipe.consume) {
        if (!pipe.consume(bytes)) {
            *pipe.owner = process::FileDescriptor();
            // The descriptor is closed by now, so the pipe must leave the poll set before its
            // number can be reused.
            return false;
        }
    } else if (pipe.to >= 0) {
        process::writeAll(pipe.to, bytes);
    } else if (pipe.kept.size() + bytes.size() <= pipe.maxKept) {
        pipe.kept += bytes;
    } else {
        // A piece that does not fit is dropped whole: with maxKept 100 and 90 bytes kept, 20 more
        // leave 90. Reading goes on, so the writer is not blocked.
        pipe.overflowed = true;
    }
    return true;
}

}  // namespace

RelayedPipe relayedPipe(int from, int to, std::uint64_t maxKept) {
    RelayedPipe pipe;
    pipe.from = from;
    pipe.to = to;
    pipe.maxKept = maxKept;
    return pipe;
}

RelayedPipe consumedPipe(process::FileDescriptor& from,
                         std::function<bool(std::string_view)> consume) {
    RelayedPipe pipe;
    pipe.from = from.get();
    pipe.consume = std::move(consume);
    pipe.owner = &from;
    return pipe;
}

void relayUntilClosed(std::vector<RelayedPipe*> pipes) {
    while (!pipes.empty()) {
        std::vector<pollfd> waiting;
        for (const RelayedPipe* pipe : pipes) {
            waiting.push_back({pipe->from, POLLIN, 0});
        }
        if (poll(waiting.data(), waiting.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        std::vector<RelayedPipe*> open;
        for (std::size_t i = 0; i < pipes.size(); ++i) {
            if (waiting[i].revents == 0 || relayOnce(*pipes[i])) {
                open.push_back(pipes[i]);
            }
        }
        pipes = std::move(open);
    }
}

}  // namespace glimmo::sandbox
