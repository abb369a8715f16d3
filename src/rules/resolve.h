#pragma once

#include <array>
#include <cstdint>

#include "board.h"

namespace glimmo {

// One count per cell: how many triples of the current wave the cell lies in.
using MarkGrid = std::array<std::uint32_t, kCellCount>;

// A cascade longer than this many waves is taken as endless: resolveMove throws
// RuntimeException with kEndlessCascadeMessage instead of hanging the judge.
inline constexpr std::int32_t kMaxWaves = 1000000;
inline constexpr const char* kEndlessCascadeMessage =
    "Vyhodnoceni tahu neskoncilo ani po 1000000 vlnach!";

// Clears the grid, marks the cells of every triple on the board and returns the
// wave's points: 3 per triple.
std::int32_t markTriples(const Board& board, MarkGrid& marks);

// Removes the marked stones, lets the others fall, and fills each column's emptied
// top cells from its own refill column, the first dealt stone into the lowest one.
void collapseAndRefill(Board& board, const MarkGrid& marks, RefillColumns& refill);

// Exchanges the move's two cells without any check, then resolves the cascade wave
// by wave until a wave finds no triple. Returns the move points (0 when the
// exchange forms no triple; the exchange then stays in place).
std::int32_t resolveMove(Board& board, RefillColumns& refill, const Move& move);

}  // namespace glimmo
