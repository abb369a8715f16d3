#pragma once

// The game's state: the 8x8 board, the refill columns that feed it, the move
// that exchanges two cells, and what a triple is.

#include <array>
#include <cstdint>
#include <vector>

namespace glimmo {

using Colour = std::uint8_t;  // 1 to kColourCount; 0 is an empty cell

inline constexpr int kColourCount = 6;

inline constexpr int kBoardSize = 8;
inline constexpr int kCellCount = kBoardSize * kBoardSize;

// 64 cells row after row; row 0 is the top row, column 0 the left column.
// Stones fall toward row 7.
class Board {
public:
    Colour at(int row, int column) const { return cells_[index(row, column)]; }
    void set(int row, int column, Colour colour) { cells_[index(row, column)] = colour; }
    void exchange(int row1, int column1, int row2, int column2) {
        Colour first = at(row1, column1);
        set(row1, column1, at(row2, column2));
        set(row2, column2, first);
    }

    // Cell (row, column) is element 8 * row + column.
    static constexpr int index(int row, int column) { return row * kBoardSize + column; }
    const std::array<Colour, kCellCount>& cells() const { return cells_; }

    friend bool operator==(const Board&, const Board&) = default;

private:
    std::array<Colour, kCellCount> cells_{};
};

// One column's refill colours in file order (at least 8 of them) and the index of
// the next colour to deal. The cursor is 8 bits wide, so only the first
// kDealtColourCount elements of a longer sequence are ever dealt.
struct RefillColumn {
    std::vector<Colour> sequence;
    std::uint8_t cursor = 0;
};

inline constexpr int kDealtColourCount = 256;
static_assert(kDealtColourCount == 1 << (8 * sizeof(RefillColumn::cursor)));

using RefillColumns = std::array<RefillColumn, kBoardSize>;  // index c serves column c

// Deals the column's next colour and advances its cursor.
Colour takeStone(RefillColumn& column);

// An exchange of cell (row1, column1) with cell (row2, column2); every value 0 to 7.
// The cells need not be neighbours and may be the same cell.
struct Move {
    std::uint8_t column1 = 0;
    std::uint8_t row1 = 0;
    std::uint8_t column2 = 0;
    std::uint8_t row2 = 0;

    friend bool operator==(const Move&, const Move&) = default;
};

// A window is three consecutive cells of one row or one column: 48 horizontal and
// 48 vertical ones; rows and columns never continue into each other.
struct Window {
    int row;  // first (top or left) cell
    int column;
    bool vertical;  // false: (r,c),(r,c+1),(r,c+2); true: (r,c),(r+1,c),(r+2,c)
};

inline constexpr int kWindowCount = 96;
const std::array<Window, kWindowCount>& allWindows();

// A triple is a window whose three cells hold the same colour other than 0.
bool isTriple(const Board& board, const Window& window);
bool hasTriple(const Board& board);

}  // namespace glimmo
