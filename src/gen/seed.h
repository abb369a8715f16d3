#pragma once

// The seed of a game set: any 64-bit unsigned number, given in decimal or drawn
// from the system's random source.

#include <cstdint>
#include <string>

namespace glimmo::gen {

// Decimal digits only, 0 to 18446744073709551615. Throws std::invalid_argument.
std::uint64_t parseSeed(const std::string& text);

// Eight bytes from /dev/urandom. Throws std::runtime_error when it cannot be read.
std::uint64_t drawSystemSeed();

}  // namespace glimmo::gen
