/*
 * Keeps a bounded part of a stream: drainInto reads a pipe in chunks until it is empty or ended,
 * and append() trims after each chunk, so the text stays within the limit.
 */
#include "arena/kept_output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace glimmo::arena {

void KeptOutput::append(std::string_view bytes) {
    if (keep_ == Keep::Head) {
        // The min keeps the unsigned difference from wrapping; a full head takes zero bytes more.
        text_.append(bytes.substr(0, limit_ - std::min(limit_, text_.size())));
        return;
    }
    if (bytes.size() >= limit_) {
        text_.assign(bytes.substr(bytes.size() - limit_));
        return;
    }
    text_.append(bytes);
    // With a limit of 10, 8 bytes kept and 5 new ones make 13, so the oldest 3 go.
    if (text_.size() > limit_) {
        text_.erase(0, text_.size() - limit_);
    }
}

bool drainInto(int fd, KeptOutput& kept) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            kept.append(std::string_view(buffer, static_cast<std::size_t>(got)));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            // False means that the pipe is only empty for now, and the caller should come back
            // later.
            return got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        }
    }
}

}  // namespace glimmo::arena
