/*
 * Builds the lines of a game record from numbers, boards and moves, and turns raw record bytes
 * into printable text for messages. Header and points lines are put together in the append
 * functions, which the string-returning versions wrap, so both ways give the same bytes.
 * isBoardLine tests a line against the digits boardLine would write, without building that line.
 * No state is kept between calls.
 */
#include "files/record_lines.h"

#include <charconv>
#include <cstdio>

#include "texts/judge_texts.h"

namespace glimmo {

using texts::kHeaderPrefix;
using texts::kMovePrefix;
using texts::kPointsMiddle;
using texts::kPointsPrefix;
using texts::kRunTimePrefix;
using texts::kRunTimeSuffix;
constexpr std::string_view kLineEnd = texts::kLineEnd;

namespace {

// Counted in raw bytes before escaping, so the shown text can be longer: 100 NUL bytes become 400
// characters.
constexpr std::size_t kMaxShownBytes = 100;

char digit(Colour colour) { return static_cast<char>('0' + colour); }

std::string oneBased(std::uint8_t value) { return std::to_string(value + 1); }

std::string withLineEnd(std::string text) {
    text += kLineEnd;
    return text;
}

// The longest value, -2147483648, takes 11 characters, so the buffer always suffices and the error
// code of to_chars needs no look. to_chars writes no terminating NUL, hence the append by range.
void appendNumber(std::string& out, std::int32_t value) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

}  // namespace

void appendHeaderLine(std::string& out, std::int32_t remainingMoves) {
    out += kHeaderPrefix;
    appendNumber(out, remainingMoves);
    out += kLineEnd;
}

void appendPointsLine(std::string& out, std::int32_t movePoints, std::int32_t total) {
    out += kPointsPrefix;
    appendNumber(out, movePoints);
    out += kPointsMiddle;
    appendNumber(out, total);
    out += kLineEnd;
}

bool isBoardLine(std::string_view line, const Board& board, int row) {
    // The size test also keeps the column index below within the line, whatever length was read.
    if (line.size() != kBoardSize + kLineEnd.size() || !line.ends_with(kLineEnd)) {
        return false;
    }
    for (int column = 0; column < kBoardSize; ++column) {
        if (line[static_cast<std::size_t>(column)] != digit(board.at(row, column))) {
            return false;
        }
    }
    return true;
}

std::string headerLine(std::int32_t remainingMoves) {
    std::string line;
    appendHeaderLine(line, remainingMoves);
    return line;
}

std::string boardLine(const Board& board, int row) {
    std::string line(kBoardSize, '0');
    for (int column = 0; column < kBoardSize; ++column) {
        line[static_cast<std::size_t>(column)] = digit(board.at(row, column));
    }
    return withLineEnd(std::move(line));
}

std::string boardText(const Board& board) {
    std::string text;
    text.reserve(kBoardSize * (kBoardSize + kLineEnd.size()));
    for (int row = 0; row < kBoardSize; ++row) {
        text += boardLine(board, row);
    }
    return text;
}

std::string runTimeLine(std::int64_t milliseconds) {
    return withLineEnd(std::string(kRunTimePrefix) + std::to_string(milliseconds) +
                       std::string(kRunTimeSuffix));
}

std::string moveLine(const Move& move) {
    return withLineEnd(std::string(kMovePrefix) + oneBased(move.column1) + ' ' +
                       oneBased(move.row1) + ' ' + oneBased(move.column2) + ' ' +
                       oneBased(move.row2));
}

std::string pointsLine(std::int32_t movePoints, std::int32_t total) {
    std::string line;
    appendPointsLine(line, movePoints, total);
    return line;
}

std::string shownLine(std::string_view bytes) {
    // Cut before escaping, so that no escape sequence is split. 100 bytes are shown whole; of 101
    // the last gives way to the dots.
    std::string shown = escapedText(bytes.substr(0, kMaxShownBytes));
    if (bytes.size() > kMaxShownBytes) {
        shown += "...";
    }
    return shown;
}

std::string shownLineEnd(std::string_view bytes) {
    if (bytes.size() <= kMaxShownBytes) {
        return escapedText(bytes);
    }
    // The size is above the maximum here, so the subtraction cannot wrap: 130 bytes are shown from
    // offset 30.
    return "..." + escapedText(bytes.substr(bytes.size() - kMaxShownBytes));
}

std::string escapedText(std::string_view bytes) {
    std::string shown;
    for (const char ch : bytes) {
        // Where char is signed, a byte such as 0xE9 would be negative and reach the hex format
        // sign-extended, as ffffffe9.
        const auto byte = static_cast<unsigned char>(ch);
        // Tested before the printable range, which would let a backslash through single and make a
        // typed \n look like a real LF.
        if (ch == '\\') {
            shown += "\\\\";
        } else if (ch == '\r') {
            shown += "\\r";
        } else if (ch == '\n') {
            shown += "\\n";
        } else if (ch == '\t') {
            shown += "\\t";
        } else if (byte >= 0x20 && byte < 0x7f) {
            shown += ch;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        }
    }
    return shown;
}

}  // namespace glimmo
