#include "gen/game_generator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "rules/valid_move.h"

namespace glimmo::gen {
namespace {

using Cells = std::array<Colour, kCellCount>;

// Bytes of x that are 0 become 0x80, the others 0.
constexpr std::uint64_t zeroBytes(std::uint64_t x) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FU;
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// Rows as 64-bit words, the cell of column c in byte c, colours 1 to 6: a row
// that holds a triple, and three rows one above the other that hold one in a
// column, have a 0x80 byte at the triple's first cell.
std::uint64_t rowTriples(std::uint64_t row) {
    constexpr std::uint64_t kWindowStarts = 0x0000808080808080U;  // columns 1 to 6
    return zeroBytes(row ^ (row >> 8)) & zeroBytes(row ^ (row >> 16)) & kWindowStarts;
}

std::uint64_t columnTriples(std::uint64_t top, std::uint64_t middle, std::uint64_t bottom) {
    return zeroBytes(top ^ middle) & zeroBytes(top ^ bottom);
}

// The raw values of colours that are not looked at. They are taken eight at a
// time, keeping only the largest, which tells whether drawColour would have
// drawn one of them again; only then are the eight taken again one by one.
void skipColours(Xoshiro256StarStar& random, std::size_t count) {
    constexpr std::size_t kGroup = 8;
    constexpr std::uint64_t kLimit = rejectionLimit(kColourCount);
    static_assert(kLimit != 0, "some raw values are refused for a colour");
    for (; count >= kGroup; count -= kGroup) {
        const Xoshiro256StarStar start = random;
        std::uint64_t largest = 0;
        for (std::size_t i = 0; i < kGroup; ++i)
            largest = std::max(largest, random.next());
        if (largest >= kLimit) {
            random = start;
            for (std::size_t i = 0; i < kGroup; ++i)
                acceptedRaw(random, kColourCount);
        }
    }
    for (; count > 0; --count)
        acceptedRaw(random, kColourCount);
}

// Draws a board's 64 colours row by row, top row first, each row left to right,
// and tells whether they hold no triple. Once a row completes a triple, the
// board is lost: its remaining colours are drawn without being looked at.
bool drawTripleFreeCells(Xoshiro256StarStar& random, Cells& cells) {
    static_assert(std::endian::native == std::endian::little,
                  "a row is read as one little-endian 64-bit word");
    std::array<std::uint64_t, kBoardSize> rows{};
    for (int r = 0; r < kBoardSize; ++r) {
        // The row is put together in a register and stored whole: read back
        // from eight byte stores, it would wait for them to reach the cache.
        std::uint64_t row = 0;
        for (int c = 0; c < kBoardSize; ++c)
            row |= std::uint64_t{drawColour(random)} << (8 * c);
        rows[r] = row;
        std::memcpy(cells.data() + r * kBoardSize, &row, sizeof row);
        const std::uint64_t triples =
            rowTriples(rows[r]) | (r >= 2 ? columnTriples(rows[r - 2], rows[r - 1], rows[r]) : 0);
        if (triples != 0) {
            skipColours(random, static_cast<std::size_t>((kBoardSize - 1 - r) * kBoardSize));
            return false;
        }
    }
    return true;
}

Board boardOf(const Cells& cells) {
    Board board;
    for (int cell = 0; cell < kCellCount; ++cell)
        board.set(cell / kBoardSize, cell % kBoardSize, cells[cell]);
    return board;
}

void checkRefillLength(const RefillLength& length) {
    if (length.minimum < kMinRefillLength || length.maximum > kMaxRefillLength)
        throw std::invalid_argument("a refill length must lie between " +
                                    std::to_string(kMinRefillLength) + " and " +
                                    std::to_string(kMaxRefillLength));
    if (length.minimum > length.maximum)
        throw std::invalid_argument("the refill length's MIN must not exceed its MAX");
}

// Decimal digits only, at most 7 of them (enough for kMaxRefillLength).
std::uint32_t parseLengthNumber(const std::string& text) {
    if (text.empty() || text.size() > 7 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        throw std::invalid_argument("a refill length is L or MIN-MAX, each a number from " +
                                    std::to_string(kMinRefillLength) + " to " +
                                    std::to_string(kMaxRefillLength));
    std::uint32_t value = 0;
    for (const char digit : text)
        value = value * 10 + static_cast<std::uint32_t>(digit - '0');
    return value;
}

}  // namespace

GameGenerator::GameGenerator(std::uint64_t seed, RefillLength length)
    : random_(seed), length_(length) {
    checkRefillLength(length);
}

GameGenerator::GameGenerator(const Xoshiro256StarStar::State& state, RefillLength length)
    : random_(state), length_(length) {
    checkRefillLength(length);
    if (std::all_of(state.begin(), state.end(), [](std::uint64_t word) { return word == 0; }))
        throw std::invalid_argument("a generator's state words must not all be 0");
}

GeneratedGame GameGenerator::next() {
    GeneratedGame game;
    game.board = nextBoard();
    nextRefill(game.refill, std::numeric_limits<std::size_t>::max());
    return game;
}

// 64 colours row by row, top row first, each row left to right. A board with
// a triple or without a scoring exchange is dropped whole and drawn again, so
// every playable board is equally likely.
Board GameGenerator::nextBoard() {
    // A local copy of the stream, which the colours written byte by byte cannot
    // alias: it stays in registers.
    Xoshiro256StarStar random = random_;
    Cells cells;
    for (;;) {
        if (!drawTripleFreeCells(random, cells))
            continue;
        const Board board = boardOf(cells);
        if (hasValidMove(board)) {
            random_ = random;
            return board;
        }
    }
}

// Each line's length (drawn only when the lengths form a range), then its colours.
void GameGenerator::nextRefill(RefillColumns& refill, std::size_t kept) {
    Xoshiro256StarStar random = random_;  // in registers, as in nextBoard()
    for (RefillColumn& column : refill) {
        const std::uint32_t length = drawLineLength(random);
        column.sequence.resize(std::min<std::size_t>(length, kept));
        for (Colour& colour : column.sequence)
            colour = drawColour(random);
        skipColours(random, length - column.sequence.size());
        column.cursor = 0;
    }
    random_ = random;
}

void GameGenerator::skipRefill() {
    Xoshiro256StarStar random = random_;
    for (int column = 0; column < kBoardSize; ++column)
        skipColours(random, drawLineLength(random));
    random_ = random;
}

std::uint32_t GameGenerator::drawLineLength(Xoshiro256StarStar& random) const {
    if (length_.maximum == length_.minimum)
        return length_.minimum;
    return length_.minimum + static_cast<std::uint32_t>(drawBelow(
                                 random, std::uint64_t{length_.maximum - length_.minimum} + 1));
}

std::string describeGame(const GeneratedGame& game, LineEnd lineEnd) {
    const char* const end = lineEnd == LineEnd::crlf ? "\r\n" : "\n";
    std::string text;
    for (int row = 0; row < kBoardSize; ++row) {
        for (int column = 0; column < kBoardSize; ++column)
            text += static_cast<char>('0' + game.board.at(row, column));
        text += end;
    }
    for (const RefillColumn& column : game.refill) {
        for (const Colour colour : column.sequence)
            text += static_cast<char>('0' + colour);
        text += end;
    }
    return text;
}

RefillLength parseRefillLength(const std::string& text) {
    const std::size_t dash = text.find('-');
    RefillLength length;
    if (dash == std::string::npos) {
        length.minimum = length.maximum = parseLengthNumber(text);
    } else {
        length.minimum = parseLengthNumber(text.substr(0, dash));
        length.maximum = parseLengthNumber(text.substr(dash + 1));
    }
    checkRefillLength(length);
    return length;
}

}  // namespace glimmo::gen
