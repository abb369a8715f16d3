#pragma once

// The names of the judge's files in its working directory.

namespace glimmo {

// The board the judge writes for the player each turn.
inline constexpr const char* kPlayerInputName = "vstup.txt";
// The move the player writes.
inline constexpr const char* kPlayerOutputName = "vystup.txt";
// The game's record.
inline constexpr const char* kRecordName = "zaznam.txt";

}  // namespace glimmo
