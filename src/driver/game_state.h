#pragma once

#include <cstdint>

#include "rules/board.h"
#include "rules/points.h"

namespace glimmo {

// Everything that lasts from turn to turn.
struct GameState {
    Board board;
    RefillColumns refill;
    std::int32_t remainingMoves = 0;
    std::int32_t movesPlayed = 0;
    std::int32_t points = 0;
};

}  // namespace glimmo
