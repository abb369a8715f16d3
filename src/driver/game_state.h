#pragma once

#include <cstdint>

#include "rules/board.h"

namespace glimmo {

// Everything that lasts from turn to turn.
struct GameState {
    Board board;
    RefillColumns refill;
    std::int32_t remainingMoves = 0;
    std::int32_t movesPlayed = 0;
    std::int32_t points = 0;
};

// Adds to a 32-bit counter with two's-complement wrap-around instead of the
// undefined behaviour of signed overflow, so that even an absurdly long game
// gives the same figure on every build.
inline std::int32_t addWrapping(std::int32_t total, std::int32_t amount) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(total) +
                                     static_cast<std::uint32_t>(amount));
}

}  // namespace glimmo
