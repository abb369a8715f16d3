#pragma once

// What the arena keeps of one output stream of a judge, read from the pipe it
// holds without ever blocking: the first or the last `limit` bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace glimmo::arena {

// How much of the judge's standard output (its end) and standard error (its
// start) is kept.
inline constexpr std::size_t kKeptOutputLimit = 64 * 1024;

class KeptOutput {
public:
    enum class Keep { Head, Tail };
    KeptOutput(Keep keep, std::size_t limit) : keep_(keep), limit_(limit) {}

    void append(std::string_view bytes);
    const std::string& text() const { return text_; }

private:
    Keep keep_;
    std::size_t limit_;
    std::string text_;
};

// Reads what the non-blocking `fd` holds now into `kept`. Returns true when the
// stream has ended (end of file or an error): the caller closes it.
bool drainInto(int fd, KeptOutput& kept);

}  // namespace glimmo::arena
