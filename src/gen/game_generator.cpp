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

// hasTriple for colours 1 to 6, on whole rows at a time: each row is one 64-bit
// word, the cell of column c its byte c.
bool holdsTriple(const Cells& cells) {
    static_assert(std::endian::native == std::endian::little,
                  "a row is read as one little-endian 64-bit word");
    constexpr std::uint64_t kWindowStarts = 0x0000808080808080U;  // columns 1 to 6
    std::array<std::uint64_t, kBoardSize> rows;
    std::memcpy(rows.data(), cells.data(), sizeof rows);
    std::uint64_t found = 0;
    for (int r = 0; r < kBoardSize; ++r) {
        const std::uint64_t row = rows[r];
        found |= zeroBytes(row ^ (row >> 8)) & zeroBytes(row ^ (row >> 16)) & kWindowStarts;
    }
    for (int r = 0; r + 2 < kBoardSize; ++r)
        found |= zeroBytes(rows[r] ^ rows[r + 1]) & zeroBytes(rows[r] ^ rows[r + 2]);
    return found != 0;
}

// The raw values of colours that are not looked at.
void skipColours(Xoshiro256StarStar& random, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        acceptedRaw(random, kColourCount);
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

Colour drawColour(Xoshiro256StarStar& random) {
    return static_cast<Colour>(1 + drawBelow(random, kColourCount));
}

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
        for (Colour& colour : cells)
            colour = drawColour(random);
        if (holdsTriple(cells))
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
