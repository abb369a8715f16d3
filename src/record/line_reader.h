#pragma once

// Reads a record line by line from a stream with bounded memory: a line is the
// bytes up to and including the next LF, and no more than kMaxLineBytes of it
// are ever read, so that a huge file without line ends costs no more than a
// short one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string_view>

namespace glimmo::record {

// Longer than any line the judge writes (the longest, a points entry, has 72
// bytes with its CR LF).
inline constexpr std::size_t kMaxLineBytes = 128;

struct RecordLine {
    std::string_view bytes;   // with its LF (if any); valid until the next read
    std::int64_t number = 0;  // from 1
    bool cut = false;         // the line goes on beyond kMaxLineBytes (unread)
};

class LineReader {
public:
    explicit LineReader(std::istream& in);
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line, or false at the end of the record (no byte left). After a
    // cut line, the rest of that line is read as the next one.
    bool next(RecordLine& line);
    // The number of the next line to be read.
    std::int64_t nextNumber() const { return lastNumber_ + 1; }

private:
    bool fill();

    std::streambuf* source_;
    std::array<char, 65536> buffer_{};
    const char* position_ = nullptr;
    const char* end_ = nullptr;
    std::array<char, kMaxLineBytes> line_{};
    std::int64_t lastNumber_ = 0;
};

}  // namespace glimmo::record
