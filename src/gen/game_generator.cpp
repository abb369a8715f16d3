#include "gen/game_generator.h"

#include <stdexcept>

#include "rules/valid_move.h"

namespace glimmo::gen {
namespace {

bool isPlayable(const Board& board) { return !hasTriple(board) && hasValidMove(board); }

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

GeneratedGame GameGenerator::next() {
    GeneratedGame game;
    game.board = drawBoard();
    for (RefillColumn& column : game.refill)
        drawRefillColumn(column);
    return game;
}

// 64 colours row by row, top row first, each row left to right; a board with a
// triple or without a scoring exchange is dropped whole and drawn again, so
// every playable board is equally likely.
Board GameGenerator::drawBoard() {
    Board board;
    do {
        for (int row = 0; row < kBoardSize; ++row)
            for (int column = 0; column < kBoardSize; ++column)
                board.set(row, column, drawColour(random_));
    } while (!isPlayable(board));
    return board;
}

// The line's length (drawn only when the lengths form a range), then its colours.
void GameGenerator::drawRefillColumn(RefillColumn& column) {
    std::uint32_t length = length_.minimum;
    if (length_.maximum > length_.minimum)
        length += static_cast<std::uint32_t>(
            drawBelow(random_, std::uint64_t{length_.maximum - length_.minimum} + 1));
    column.sequence.resize(length);
    for (Colour& colour : column.sequence)
        colour = drawColour(random_);
    column.cursor = 0;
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
