#pragma once

// The example games that the replay tests play.

#include <string>

namespace glimmo::replay {

// The worked example of a cascade.
inline const std::string kCascade = std::string(GLIMMO_SOURCE_DIR) + "/examples/games/cascade.txt";

}  // namespace glimmo::replay
