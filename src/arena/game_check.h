#pragma once

// Every game of an arena loaded, as the judge loads it, before the first game
// starts: a file that is not a game would fail every player on it.

#include <vector>

#include "arena/arena_plan.h"

namespace glimmo::arena {

// Throws ArenaError naming the first game file that the judge's loader refuses,
// with the judge's own message.
void checkGameFiles(const std::vector<Game>& games);

}  // namespace glimmo::arena
