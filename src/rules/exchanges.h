#pragma once

// The exchanges of two orthogonal neighbours, the moves a player chooses
// from, in the one order everything that lists them uses.

#include <array>

#include "rules/board.h"

namespace glimmo {

inline constexpr int kNeighbourExchangeCount = 2 * kBoardSize * (kBoardSize - 1);  // 112

using NeighbourExchanges = std::array<Move, kNeighbourExchangeCount>;

// Rows top to bottom, columns left to right, at each cell first the exchange
// with the stone below, then the one with the stone to its right.
const NeighbourExchanges& neighbourExchanges();

// Whether the exchange makes a triple of one of its two moved stones. Between
// moves the board holds no triple, so this is whether the exchange scores.
// The board is exchanged and exchanged back in place; nothing is allocated.
bool exchangeMakesTriple(Board& board, const Move& move);

}  // namespace glimmo
