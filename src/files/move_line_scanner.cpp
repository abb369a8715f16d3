#include "files/move_line_scanner.h"

#include <streambuf>

namespace glimmo {

namespace {

using Traits = std::streambuf::traits_type;

// Thrown inside the scanner when the stream reports a read error.
struct ReadError {};

// The characters of the move line one at a time; the LF that ends the line, or
// the end of the stream, shows as kEnd.
class MoveLineSource {
public:
    static constexpr int kEnd = -1;

    explicit MoveLineSource(std::istream& in) : in_(in), buffer_(*in.rdbuf()) {}

    // The next character of the line (0 to 255), not consumed; kEnd at the end.
    int peek() {
        if (ended_) {
            return kEnd;
        }
        Traits::int_type next = Traits::eof();
        try {
            next = buffer_.sgetc();
        } catch (...) {
            in_.setstate(std::ios_base::badbit);
            throw ReadError{};
        }
        if (Traits::eq_int_type(next, Traits::eof())) {
            in_.setstate(std::ios_base::eofbit);
            ended_ = true;
            return kEnd;
        }
        anyByte_ = true;
        const unsigned char character = static_cast<unsigned char>(Traits::to_char_type(next));
        if (character == '\n') {
            advance();
            ended_ = true;
            return kEnd;
        }
        return character;
    }

    void advance() {
        try {
            buffer_.sbumpc();
        } catch (...) {
            in_.setstate(std::ios_base::badbit);
            throw ReadError{};
        }
    }

    bool anyByte() const { return anyByte_; }

private:
    std::istream& in_;
    std::streambuf& buffer_;
    bool ended_ = false;
    bool anyByte_ = false;
};

// White space of the classic locale. The LF never shows: it ends the line.
bool isSpace(int character) {
    return character == ' ' || character == '\t' || character == '\r' || character == '\v' ||
           character == '\f';
}

bool isDigit(int character) { return character >= '0' && character <= '9'; }

void skipSpace(MoveLineSource& source) {
    while (isSpace(source.peek())) {
        source.advance();
    }
}

constexpr std::uint64_t kLargestMagnitude = 2147483648u;  // of -2147483648

// One `>> int`: white space, an optional sign, then every digit up to the first
// character that is not one, which stays unread. Fails without a digit or out
// of the 32-bit range; a failed read decides the line, so it stops there.
bool readNumber(MoveLineSource& source, std::int32_t& number) {
    skipSpace(source);
    int next = source.peek();
    bool negative = false;
    if (next == '+' || next == '-') {
        negative = next == '-';
        source.advance();
        next = source.peek();
    }
    if (!isDigit(next)) {
        return false;
    }
    std::uint64_t magnitude = 0;
    while (isDigit(next)) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(next - '0');
        if (magnitude > kLargestMagnitude) {
            return false;
        }
        source.advance();
        next = source.peek();
    }
    if (!negative && magnitude == kLargestMagnitude) {
        return false;
    }
    const std::int64_t value =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    number = static_cast<std::int32_t>(value);
    return true;
}

ScannedMoveLine scanLine(MoveLineSource& source) {
    ScannedMoveLine result;
    if (source.peek() == MoveLineSource::kEnd && !source.anyByte()) {
        result.outcome = MoveLineOutcome::NoLine;
        return result;
    }
    for (std::int32_t& number : result.numbers) {
        if (!readNumber(source, number)) {
            result.outcome = MoveLineOutcome::ReadFailed;
            return result;
        }
    }
    skipSpace(source);
    result.outcome = source.peek() == MoveLineSource::kEnd ? MoveLineOutcome::FourNumbers
                                                           : MoveLineOutcome::TextAfterFourth;
    return result;
}

}  // namespace

ScannedMoveLine scanMoveLine(std::istream& in) {
    const std::istream::sentry sentry(in, true);
    if (!sentry) {
        return ScannedMoveLine{};
    }
    MoveLineSource source(in);
    try {
        return scanLine(source);
    } catch (const ReadError&) {
        return ScannedMoveLine{};
    }
}

}  // namespace glimmo
