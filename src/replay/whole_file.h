#pragma once

// A page written whole or not at all, so that a reader never finds half of it.

#include <string>

namespace glimmo::replay {

// Writes `bytes` to `path`: into a new file beside it, then renamed over it.
// Throws ReplayInputError (replay/replay.h) when it cannot.
void writeFileWhole(const std::string& path, const std::string& bytes);

}  // namespace glimmo::replay
