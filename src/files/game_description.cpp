#include "files/game_description.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "driver/runtime_exception.h"
#include "files/input_file_buffer.h"
#include "texts/judge_texts.h"

namespace glimmo {

namespace {

constexpr std::size_t kBoardLineLength = 8;
constexpr std::size_t kMinRefillLineLength = 8;
static_assert(kBoardLineLength == 8 && kMinRefillLineLength == 8,
              "the judge's texts of a short line name 8 characters");
// A board line that has reached this many bytes without its LF holds more than
// 8 characters even after a trailing CR is removed, so reading stops there.
constexpr std::size_t kBoardLineReadLimit = kBoardLineLength + 2;

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';

// Reads the next line into `line`: the bytes up to the next LF, which is
// consumed and dropped; then removes one trailing CR. Reading stops early once
// the line holds `limit` bytes; such a line is left as read, without CR removal.
// Returns false when not a single byte (not even an LF) could be read, or the
// stream reported a read error.
template <typename Bytes>
bool readLine(std::istream& in, Bytes& line, std::size_t limit) {
    line.clear();
    const std::istream::sentry sentry(in, true);
    if (!sentry) {
        return false;
    }
    std::streambuf& buffer = *in.rdbuf();
    bool anyByte = false;
    bool complete = false;
    try {
        while (line.size() < limit) {
            const std::streambuf::int_type next = buffer.sbumpc();
            if (std::streambuf::traits_type::eq_int_type(next,
                                                         std::streambuf::traits_type::eof())) {
                in.setstate(std::ios_base::eofbit);
                complete = true;
                break;
            }
            anyByte = true;
            const char byte = std::streambuf::traits_type::to_char_type(next);
            if (byte == kLineFeed) {
                complete = true;
                break;
            }
            line.push_back(static_cast<typename Bytes::value_type>(byte));
        }
    } catch (...) {
        in.setstate(std::ios_base::badbit);
        return false;
    }
    if (complete && !line.empty() && static_cast<char>(line.back()) == kCarriageReturn) {
        line.pop_back();
    }
    return anyByte;
}

bool isColourDigit(char character) { return character >= '1' && character < '1' + kColourCount; }

Colour colourOf(char character) { return static_cast<Colour>(character - '0'); }

std::string oneByte(char character) { return std::string(1, character); }

void fillBoardRow(const std::string& line, int row, Board& board) {
    const std::string n = std::to_string(row + 1);
    if (line.size() != kBoardLineLength) {
        throw RuntimeException(texts::filled(texts::kWrongBoardLineLength, n));
    }
    for (int column = 0; column < kBoardSize; ++column) {
        const char character = line[static_cast<std::size_t>(column)];
        if (!isColourDigit(character)) {
            throw RuntimeException(texts::filled(
                texts::kBadBoardCharacter, std::to_string(column + 1), n, oneByte(character)));
        }
        board.set(row, column, colourOf(character));
    }
}

// A refill line as it is read: its first kDealtColourCount bytes, the only
// ones that can ever be dealt, its whole length and its first byte that is no
// colour digit. A 64-bit count, so that lines beyond 4 GiB are measured alike
// on every build.
struct RefillLine {
    static constexpr std::uint64_t kNoPosition = std::numeric_limits<std::uint64_t>::max();

    std::vector<Colour>& kept;
    std::uint64_t length = 0;
    std::uint64_t invalidPosition = kNoPosition;  // 0-based
    char invalidCharacter = 0;
    char lastCharacter = 0;

    void add(const char* bytes, std::size_t count) {
        if (count == 0) {
            return;
        }
        const std::uint64_t room = kDealtColourCount > length ? kDealtColourCount - length : 0;
        const std::size_t keep = static_cast<std::size_t>(std::min<std::uint64_t>(room, count));
        kept.insert(kept.end(), bytes, bytes + keep);
        if (invalidPosition == kNoPosition) {
            noteFirstInvalid(bytes, count);
        }
        length += count;
        lastCharacter = bytes[count - 1];
    }

    // The line is complete: a trailing CR is not part of it.
    void dropTrailingCarriageReturn() {
        if (length == 0 || lastCharacter != kCarriageReturn) {
            return;
        }
        length -= 1;
        if (length < kept.size()) {
            kept.pop_back();
        }
        if (invalidPosition == length) {
            invalidPosition = kNoPosition;
        }
    }

private:
    static bool isNoColourDigit(char character) {
        return static_cast<unsigned char>(character - '1') >= kColourCount;
    }

    void noteFirstInvalid(const char* bytes, std::size_t count) {
        // Colour digits map to 0 to 5; the largest value tells whether any
        // other byte is there, in a loop without early exit that the compiler
        // can vectorise.
        unsigned char largest = 0;
        for (std::size_t i = 0; i < count; ++i) {
            largest = std::max(largest, static_cast<unsigned char>(bytes[i] - '1'));
        }
        const bool any = largest >= kColourCount;
        if (!any) {
            return;
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (isNoColourDigit(bytes[i])) {
                invalidPosition = length + i;
                invalidCharacter = bytes[i];
                return;
            }
        }
    }
};

// Reads the next line into `line` as readLine does, however long it is, in
// chunks of bounded size. Returns false when not a single byte (not even an
// LF) could be read, or the stream reported a read error.
bool readRefillLine(std::istream& in, RefillLine& line) {
    constexpr std::streamsize kChunkSize = 64 * 1024;
    std::vector<char> chunk(static_cast<std::size_t>(kChunkSize) + 1);
    std::uint64_t extracted = 0;
    for (;;) {
        in.getline(chunk.data(), kChunkSize + 1, kLineFeed);
        const auto count = static_cast<std::size_t>(in.gcount());
        extracted += count;
        if (in.bad()) {
            return false;
        }
        if (in.eof()) {  // the line ends at the end of the file
            line.add(chunk.data(), count);
            break;
        }
        if (in.fail()) {  // the chunk is full and the line goes on
            in.clear();
            line.add(chunk.data(), count);
            continue;
        }
        line.add(chunk.data(), count - 1);  // the LF was counted, not stored
        break;
    }
    if (extracted == 0) {
        return false;
    }
    in.clear(in.rdstate() & ~std::ios_base::failbit);
    line.dropTrailingCarriageReturn();
    return true;
}

void checkRefillLine(RefillLine& line, int column) {
    const std::string k = std::to_string(column + 1);
    if (line.length < kMinRefillLineLength) {
        throw RuntimeException(texts::filled(texts::kShortRefillLine, k));
    }
    if (line.invalidPosition != RefillLine::kNoPosition) {
        throw RuntimeException(texts::filled(texts::kBadRefillCharacter,
                                             std::to_string(line.invalidPosition + 1), k,
                                             oneByte(line.invalidCharacter)));
    }
    for (Colour& colour : line.kept) {
        colour = colourOf(static_cast<char>(colour));
    }
}

}  // namespace

void loadGameDescription(const std::string& fileName, Board& board, RefillColumns& refill) {
    InputFileBuffer file;
    if (!file.open(fileName)) {
        throw RuntimeException(texts::filled(texts::kCannotReadGame, fileName));
    }
    std::istream in(&file);
    loadBoard(in, board);
    loadRefillColumns(in, refill);
    for (RefillColumn& column : refill) {
        column.cursor = 0;
    }
    file.close();
}

void loadBoard(std::istream& in, Board& board) {
    std::string line;
    for (int row = 0; row < kBoardSize; ++row) {
        if (!readLine(in, line, kBoardLineReadLimit)) {
            throw RuntimeException(
                texts::filled(texts::kMissingBoardLine, std::to_string(row + 1)));
        }
        fillBoardRow(line, row, board);
    }
    if (hasTriple(board)) {
        throw RuntimeException(std::string(texts::kBoardHasTriple));
    }
}

void loadRefillColumns(std::istream& in, RefillColumns& refill) {
    for (int column = 0; column < kBoardSize; ++column) {
        loadRefillLine(in, column, refill[static_cast<std::size_t>(column)].sequence);
    }
}

void loadRefillLine(std::istream& in, int column, std::vector<Colour>& sequence,
                    std::uint64_t digitsBefore) {
    sequence.clear();
    RefillLine line{sequence};
    line.length = digitsBefore;
    if (!readRefillLine(in, line) && digitsBefore == 0) {
        throw RuntimeException(
            texts::filled(texts::kMissingRefillLine, std::to_string(column + 1)));
    }
    checkRefillLine(line, column);
}

}  // namespace glimmo
