#pragma once

// The judge's command line: the game description file, the number of moves and
// the player command spread over the remaining arguments.

#include <cstdint>
#include <optional>
#include <string>

namespace glimmo {

// The number of moves as std::stoi reads it in base 10: leading white space and
// a sign are accepted, reading stops at the first non-digit. Empty when no digit
// can be read or the value does not fit 32 bits.
std::optional<std::int32_t> convertMoveCount(const std::string& text);

// The player command: the first of the given arguments, then one space and the
// text of each further one. Nothing is quoted; an empty argument still adds its
// space. `count` must be at least 1.
std::string joinPlayerCommand(const char* const arguments[], int count);

}  // namespace glimmo
