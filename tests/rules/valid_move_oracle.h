#pragma once

// The readable form of the valid-move search: every exchange of neighbours is
// tested pattern by pattern, reading the cells where they lie, with a bounds
// check on every pattern cell. The fast search in the library must agree with it
// on every board of colours 0 to 6, including boards that hold triples or empty
// cells.

#include <array>

#include "rules/board.h"

namespace glimmo::oracle {

struct Cell {
    int row;
    int column;
};

// The upper cell of a vertical exchange or the left cell of a horizontal one.
struct Exchange {
    int row;
    int column;
    bool vertical;

    Cell first() const { return {row, column}; }
    Cell second() const { return vertical ? Cell{row + 1, column} : Cell{row, column + 1}; }
};

// Two cells that, with the cell receiving the stone, make three in a line.
struct Pattern {
    Cell first;
    Cell second;
};

// The four patterns of the stone arriving in the exchange's first cell and the
// four of the stone arriving in its second cell; none includes the other cell.
struct ExchangePatterns {
    std::array<Pattern, 4> intoFirst;
    std::array<Pattern, 4> intoSecond;
};

inline ExchangePatterns patternsOf(const Exchange& exchange) {
    const int r = exchange.row;
    const int c = exchange.column;
    if (exchange.vertical) {
        return {{{{{r, c - 2}, {r, c - 1}},
                  {{r, c - 1}, {r, c + 1}},
                  {{r, c + 1}, {r, c + 2}},
                  {{r - 2, c}, {r - 1, c}}}},
                {{{{r + 1, c - 2}, {r + 1, c - 1}},
                  {{r + 1, c - 1}, {r + 1, c + 1}},
                  {{r + 1, c + 1}, {r + 1, c + 2}},
                  {{r + 2, c}, {r + 3, c}}}}};
    }
    return {{{{{r - 2, c}, {r - 1, c}},
              {{r - 1, c}, {r + 1, c}},
              {{r + 1, c}, {r + 2, c}},
              {{r, c - 2}, {r, c - 1}}}},
            {{{{r - 2, c + 1}, {r - 1, c + 1}},
              {{r - 1, c + 1}, {r + 1, c + 1}},
              {{r + 1, c + 1}, {r + 2, c + 1}},
              {{r, c + 2}, {r, c + 3}}}}};
}

inline bool onBoard(Cell cell) {
    return cell.row >= 0 && cell.row < kBoardSize && cell.column >= 0 && cell.column < kBoardSize;
}

inline bool onBoard(const Pattern& pattern) {
    return onBoard(pattern.first) && onBoard(pattern.second);
}

inline Colour colourAt(const Board& board, Cell cell) { return board.at(cell.row, cell.column); }

// Whether `arriving` equals both cells of the pattern; an empty cell never matches.
inline bool completes(const Board& board, Colour arriving, const Pattern& pattern) {
    return arriving != 0 && onBoard(pattern) && colourAt(board, pattern.first) == arriving &&
           colourAt(board, pattern.second) == arriving;
}

inline bool exchangeIsValid(const Board& board, const Exchange& exchange) {
    const Colour a = colourAt(board, exchange.first());
    const Colour b = colourAt(board, exchange.second());
    const ExchangePatterns patterns = patternsOf(exchange);
    for (const Pattern& pattern : patterns.intoFirst) {
        if (completes(board, b, pattern))
            return true;
    }
    for (const Pattern& pattern : patterns.intoSecond) {
        if (completes(board, a, pattern))
            return true;
    }
    return false;
}

// The 112 exchanges of neighbours, in scan order.
inline std::array<Exchange, 112> allExchanges() {
    std::array<Exchange, 112> exchanges{};
    int n = 0;
    for (int r = 0; r < kBoardSize; ++r) {
        for (int c = 0; c < kBoardSize; ++c) {
            if (r < kBoardSize - 1)
                exchanges[n++] = {r, c, true};
            if (c < kBoardSize - 1)
                exchanges[n++] = {r, c, false};
        }
    }
    return exchanges;
}

inline bool hasValidMove(const Board& board) {
    for (int r = 0; r < kBoardSize; ++r) {
        for (int c = 0; c < kBoardSize; ++c) {
            if (r < kBoardSize - 1 && exchangeIsValid(board, {r, c, true}))
                return true;
            if (c < kBoardSize - 1 && exchangeIsValid(board, {r, c, false}))
                return true;
        }
    }
    return false;
}

}  // namespace glimmo::oracle
