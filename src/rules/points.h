#pragma once

// A game's running points total.

#include <cstdint>

namespace glimmo {

// Adds to a 32-bit counter with two's-complement wrap-around instead of the
// undefined behaviour of signed overflow, so that even an absurdly long game
// gives the same figure on every build.
inline std::int32_t addWrapping(std::int32_t total, std::int32_t amount) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(total) +
                                     static_cast<std::uint32_t>(amount));
}

}  // namespace glimmo
