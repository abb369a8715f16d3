#pragma once

#include <array>
#include <cstdint>

#include "rules/board.h"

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

// resolveMove with another wave bound, so that the bound itself can be tested on
// short cascades: after maxWaves waves that found triples, a wave that finds
// another throws RuntimeException, "Vyhodnoceni tahu neskoncilo ani po <maxWaves>
// vlnach!". maxWaves is 0 to kMaxWaves; resolveMove is this with kMaxWaves.
std::int32_t resolveMoveWithinWaves(Board& board, RefillColumns& refill, const Move& move,
                                    std::int32_t maxWaves);

}  // namespace glimmo
