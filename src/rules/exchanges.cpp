/*
 * Lists the neighbour exchanges once, at compile time, and tells whether one makes a triple by
 * trying it on the board and looking only at the two cells it touched.
 */
#include "rules/exchanges.h"

#include <cstdint>

namespace glimmo {

namespace {

constexpr NeighbourExchanges listNeighbourExchanges() {
    NeighbourExchanges moves{};
    int next = 0;
    for (int row = 0; row < kBoardSize; ++row) {
        for (int column = 0; column < kBoardSize; ++column) {
            const auto c = static_cast<std::uint8_t>(column);
            const auto r = static_cast<std::uint8_t>(row);
            // Looking only down and right lists each pair once: 56 vertical and 56 horizontal
            // exchanges, and none from the bottom right corner.
            if (row + 1 < kBoardSize) {
                moves[next++] = Move{c, r, c, static_cast<std::uint8_t>(r + 1)};
            }
            if (column + 1 < kBoardSize) {
                moves[next++] = Move{c, r, static_cast<std::uint8_t>(c + 1), r};
            }
        }
    }
    return moves;
}

constexpr NeighbourExchanges kNeighbourExchanges = listNeighbourExchanges();

// Whether the stone at (row, column) lies in a triple of its row or its column.
bool inTriple(const Board& board, int row, int column) {
    const Colour colour = board.at(row, column);
    if (colour == 0) {
        return false;
    }
    int left = column;
    while (left > 0 && board.at(row, left - 1) == colour) {
        --left;
    }
    int right = column;
    while (right + 1 < kBoardSize && board.at(row, right + 1) == colour) {
        ++right;
    }
    // The ends are inclusive, so a run over columns 2 to 4 has a difference of 2 and three stones.
    if (right - left >= 2) {
        return true;
    }
    int top = row;
    while (top > 0 && board.at(top - 1, column) == colour) {
        --top;
    }
    int bottom = row;
    while (bottom + 1 < kBoardSize && board.at(bottom + 1, column) == colour) {
        ++bottom;
    }
    return bottom - top >= 2;
}

}  // namespace

const NeighbourExchanges& neighbourExchanges() { return kNeighbourExchanges; }

// An exchange is its own inverse, so the second call restores the board. It must come after both
// tests and before the return, since callers try many moves on one board.
bool exchangeMakesTriple(Board& board, const Move& move) {
    board.exchange(move.row1, move.column1, move.row2, move.column2);
    const bool triple =
        inTriple(board, move.row1, move.column1) || inTriple(board, move.row2, move.column2);
    board.exchange(move.row1, move.column1, move.row2, move.column2);
    return triple;
}

}  // namespace glimmo
