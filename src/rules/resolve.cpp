#include "rules/resolve.h"

#include <bit>
#include <cstring>
#include <string>

#include "driver/runtime_exception.h"
#include "texts/judge_texts.h"

namespace glimmo {

namespace {

// Each row of the board is read as one 64-bit word, byte i holding the cell of
// column i, so that eight cells are compared at once. A mask keeps the high bit
// of every byte for which a test holds.
using Row = std::uint64_t;
constexpr Row kLowBits = 0x7F7F7F7F7F7F7F7FULL;
constexpr Row kHighBit = 0x8080808080808080ULL;
// Horizontal windows start in columns 0 to 5 only.
constexpr Row kHorizontalStarts = 0x0000808080808080ULL;

Row readRow(const std::array<Colour, kCellCount>& cells, int row) {
    static_assert(std::endian::native == std::endian::little,
                  "a row is read as one little-endian 64-bit word");
    Row word = 0;
    std::memcpy(&word, cells.data() + row * kBoardSize, sizeof word);
    return word;
}

// High bit of every byte that is not 0 (exact: no carry crosses a byte).
Row nonZeroBytes(Row word) { return (((word & kLowBits) + kLowBits) | word) & kHighBit; }

Row equalBytes(Row first, Row second) { return ~nonZeroBytes(first ^ second) & kHighBit; }

// Cells whose window of three, starting at them, holds one colour other than 0.
Row tripleStarts(Row first, Row second, Row third) {
    return nonZeroBytes(first) & equalBytes(first, second) & equalBytes(first, third);
}

// Adds 1 to the counts of the three cells of each triple whose first cell is
// named by a byte of `starts`; returns the points for these triples.
std::int32_t markTriplesOfRow(Row starts, MarkGrid& marks, int row, int step) {
    std::int32_t points = 0;
    while (starts != 0) {
        const int first = row * kBoardSize + std::countr_zero(starts) / 8;
        ++marks[first];
        ++marks[first + step];
        ++marks[first + 2 * step];
        points += kPointsPerTriple;
        starts &= starts - 1;
    }
    return points;
}

// Moves the column's unmarked stones down to rest on its bottom, in their order,
// and fills the cells left above them from the column's refill, bottom up.
void collapseColumn(Board& board, const MarkGrid& marks, RefillColumn& refill, int column) {
    int lowestOpen = kBoardSize - 1;
    for (int row = kBoardSize - 1; row >= 0; --row) {
        if (marks[Board::index(row, column)] == 0) {
            board.set(lowestOpen, column, board.at(row, column));
            --lowestOpen;
        }
    }
    for (int row = lowestOpen; row >= 0; --row) {
        board.set(row, column, takeStone(refill));
    }
}

}  // namespace

std::string endlessCascadeMessage(std::int32_t maxWaves) {
    return texts::filled(texts::kEndlessCascade, std::to_string(maxWaves));
}

// All 96 windows are tested against the board as it stands: vertical windows row
// by row, then horizontal ones. Marking changes no cell, so the order changes
// neither the counts nor the points.
std::int32_t markTriples(const Board& board, MarkGrid& marks) {
    marks.fill(0);
    std::array<Row, kBoardSize> rows;
    for (int row = 0; row < kBoardSize; ++row) {
        rows[row] = readRow(board.cells(), row);
    }
    std::int32_t points = 0;
    for (int row = 0; row + 2 < kBoardSize; ++row) {
        const Row starts = tripleStarts(rows[row], rows[row + 1], rows[row + 2]);
        points += markTriplesOfRow(starts, marks, row, kBoardSize);
    }
    for (int row = 0; row < kBoardSize; ++row) {
        const Row starts = tripleStarts(rows[row], rows[row] >> 8, rows[row] >> 16);
        points += markTriplesOfRow(starts & kHorizontalStarts, marks, row, 1);
    }
    return points;
}

void collapseAndRefill(Board& board, const MarkGrid& marks, RefillColumns& refill) {
    // Counts of all rows laid over each other: a column without any mark keeps
    // its stones and takes none.
    std::array<std::uint32_t, kBoardSize> columnMarks{};
    for (int row = 0; row < kBoardSize; ++row) {
        for (int column = 0; column < kBoardSize; ++column) {
            columnMarks[column] |= marks[Board::index(row, column)];
        }
    }
    for (int column = 0; column < kBoardSize; ++column) {
        if (columnMarks[column] != 0) {
            collapseColumn(board, marks, refill[column], column);
        }
    }
}

std::int32_t resolveMove(Board& board, RefillColumns& refill, const Move& move) {
    return resolveMoveWithinWaves(board, refill, move, kMaxWaves);
}

std::int32_t resolveMoveWithinWaves(Board& board, RefillColumns& refill, const Move& move,
                                    std::int32_t maxWaves) {
    return resolveMoveWaveByWave(board, refill, move, maxWaves,
                                 [](const MarkGrid&, std::int32_t, const Board&) {});
}

}  // namespace glimmo
