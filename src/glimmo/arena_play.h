#pragma once

// glimmo arena itself: the plan, the arena's directory, the players made ready,
// the games played, then the table and the page.

#include <vector>

#include "arena/roster.h"
#include "glimmo/arena_settings.h"

namespace glimmo::cli {

// Returns the exit status; throws arena::ArenaError and filesystem errors for
// what cannot be used.
int runArenaCommand(const ArenaSettings& settings,
                    const std::vector<arena::RosterPlayer>& rosterPlayers);

}  // namespace glimmo::cli
