#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "driver/runtime_exception.h"
#include "rules/board.h"
#include "texts/judge_texts.h"

namespace glimmo {

// One count per cell: how many triples of the current wave the cell lies in.
inline constexpr std::int32_t kPointsPerTriple = 3;

using MarkGrid = std::array<std::uint32_t, kCellCount>;

// A cascade longer than this many waves is taken as endless: resolveMove throws
// RuntimeException with endlessCascadeMessage(kMaxWaves) instead of hanging the judge.
inline constexpr std::int32_t kMaxWaves = texts::kMaxWaves;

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
// another throws RuntimeException with endlessCascadeMessage(maxWaves). maxWaves
// is 0 to kMaxWaves; resolveMove is this with kMaxWaves.
std::int32_t resolveMoveWithinWaves(Board& board, RefillColumns& refill, const Move& move,
                                    std::int32_t maxWaves);

// The judge's message for a cascade still finding triples after maxWaves waves.
std::string endlessCascadeMessage(std::int32_t maxWaves);

// resolveMoveWithinWaves, handing every wave that found triples to
// onWave(marks, wavePoints, boardAfter) once its stones have fallen and the
// refill has come in. The one loop of a move's resolution: the judge's, the
// record replay's and the game position's (rules/position.h).
template <typename OnWave>
std::int32_t resolveMoveWaveByWave(Board& board, RefillColumns& refill, const Move& move,
                                   std::int32_t maxWaves, OnWave&& onWave) {
    board.exchange(move.row1, move.column1, move.row2, move.column2);
    // At most 96 triples of 3 points in a wave, so a move that stays within the
    // wave bound scores at most 288 * kMaxWaves points, well inside 32 bits.
    static_assert(std::int64_t{kWindowCount} * kPointsPerTriple * kMaxWaves <=
                  std::numeric_limits<std::int32_t>::max());
    MarkGrid marks;
    std::int32_t movePoints = 0;
    for (std::int32_t wave = 0;; ++wave) {
        const std::int32_t wavePoints = markTriples(board, marks);
        if (wavePoints == 0) {
            return movePoints;
        }
        if (wave >= maxWaves) {
            throw RuntimeException(endlessCascadeMessage(maxWaves));
        }
        movePoints += wavePoints;
        collapseAndRefill(board, marks, refill);
        onWave(static_cast<const MarkGrid&>(marks), wavePoints, static_cast<const Board&>(board));
    }
}

}  // namespace glimmo
