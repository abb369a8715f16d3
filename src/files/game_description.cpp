#include "files/game_description.h"

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "driver/runtime_exception.h"
#include "files/input_file_buffer.h"

namespace glimmo {

namespace {

constexpr std::size_t kBoardLineLength = 8;
constexpr std::size_t kMinRefillLineLength = 8;
// A board line that has reached this many bytes without its LF holds more than
// 8 characters even after a trailing CR is removed, so reading stops there.
constexpr std::size_t kBoardLineReadLimit = kBoardLineLength + 2;
constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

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
        throw RuntimeException("Radek " + n + " hraci plochy neobsahuje " +
                               std::to_string(kBoardLineLength) + " znaku!");
    }
    for (int column = 0; column < kBoardSize; ++column) {
        const char character = line[static_cast<std::size_t>(column)];
        if (!isColourDigit(character)) {
            throw RuntimeException("Sloupec " + std::to_string(column + 1) + " radku " + n +
                                   " hraci plochy obsahuje neplatny znak '" + oneByte(character) +
                                   "'!");
        }
        board.set(row, column, colourOf(character));
    }
}

// The line's bytes are already in the sequence; turns them into colours in place.
void checkRefillLine(std::vector<Colour>& sequence, int column) {
    const std::string k = std::to_string(column + 1);
    if (sequence.size() < kMinRefillLineLength) {
        throw RuntimeException("Radek " + k + " popisu doplnovacich kamenu neobsahuje alespon " +
                               std::to_string(kMinRefillLineLength) + " znaku!");
    }
    for (std::size_t position = 0; position < sequence.size(); ++position) {
        const char character = static_cast<char>(sequence[position]);
        if (!isColourDigit(character)) {
            throw RuntimeException("Sloupec " + std::to_string(position + 1) + " radku " + k +
                                   " popisu doplnovacich kamenu obsahuje neplatny znak '" +
                                   oneByte(character) + "'!");
        }
        sequence[position] = colourOf(character);
    }
}

}  // namespace

void loadGameDescription(const std::string& fileName, Board& board, RefillColumns& refill) {
    InputFileBuffer file;
    if (!file.open(fileName)) {
        throw RuntimeException("Nelze nacist soubor '" + fileName + "' s herni plochou!");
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
            throw RuntimeException("Chybejici radek cislo " + std::to_string(row + 1) +
                                   " pri nacitani hraci plochy!");
        }
        fillBoardRow(line, row, board);
    }
    if (hasTriple(board)) {
        throw RuntimeException("Nacitana hraci plocha obsahuje stejnobarevne sledy!");
    }
}

void loadRefillColumns(std::istream& in, RefillColumns& refill) {
    for (int column = 0; column < kBoardSize; ++column) {
        std::vector<Colour>& sequence = refill[static_cast<std::size_t>(column)].sequence;
        if (!readLine(in, sequence, kNoLimit)) {
            throw RuntimeException("Chybejici radek cislo " + std::to_string(column + 1) +
                                   " pri nacitani doplnovacich kamenu!");
        }
        checkRefillLine(sequence, column);
    }
}

}  // namespace glimmo
