/*
 * Deals refill stones and finds triples by testing a table of windows built at compile time.
 */
#include "rules/board.h"

namespace glimmo {

Colour takeStone(RefillColumn& column) {
    Colour colour = column.sequence[column.cursor];
    ++column.cursor;  // 8-bit: 255 wraps to 0
    // A line of 10 colours goes from index 9 back to 0; one of 256 gets there by the 8-bit wrap
    // alone. The sequence must not be empty, as it is read before this check.
    if (column.cursor >= column.sequence.size()) {
        column.cursor = 0;
    }
    return colour;
}

namespace {

constexpr std::array<Window, kWindowCount> makeWindows() {
    std::array<Window, kWindowCount> windows{};
    int n = 0;
    for (int r = 0; r < kBoardSize; ++r) {
        // Starts 0 to 5 in 8 rows give 48 windows, and the vertical loop as many, which fills the
        // array exactly.
        for (int c = 0; c + 2 < kBoardSize; ++c) {
            windows[n++] = Window{r, c, false};
        }
    }
    for (int r = 0; r + 2 < kBoardSize; ++r) {
        for (int c = 0; c < kBoardSize; ++c) {
            windows[n++] = Window{r, c, true};
        }
    }
    return windows;
}

constexpr std::array<Window, kWindowCount> kWindows = makeWindows();

}  // namespace

const std::array<Window, kWindowCount>& allWindows() { return kWindows; }

bool isTriple(const Board& board, const Window& window) {
    const int dr = window.vertical ? 1 : 0;
    const int dc = window.vertical ? 0 : 1;
    const Colour first = board.at(window.row, window.column);
    // Without the test against 0, three empty cells would count as a triple.
    return first != 0 && board.at(window.row + dr, window.column + dc) == first &&
           board.at(window.row + 2 * dr, window.column + 2 * dc) == first;
}

bool hasTriple(const Board& board) {
    for (const Window& window : kWindows) {
        if (isTriple(board, window)) {
            return true;
        }
    }
    return false;
}

}  // namespace glimmo
