#pragma once

// Playing an arena: every pair of its shard that has no result yet, as one
// glimmo_judge run each, `jobs` at once, each finished game appended to
// results.csv as it ends.

#include <functional>
#include <ostream>
#include <string>

#include "arena/arena_plan.h"

namespace glimmo::arena {

struct ArenaOptions {
    std::string directory = "arena-out";
    std::string judge;  // the glimmo_judge program, absolute
    int jobs = 1;
    bool quiet = false;
    bool terminal = false;  // whether the progress stream is a terminal
    // The command handed to the judge for a player (the player's own command
    // when not set).
    std::function<std::string(const Player&)> playerCommand;
};

struct ArenaOutcome {
    int stopSignal = 0;  // SIGINT, SIGTERM or SIGHUP when one stopped the arena
    std::size_t finishedHere = 0;
};

// Makes the directory an arena directory of the plan: at the first start it is
// created (or must be empty) and arena.json is written; later the plan must be
// the one arena.json holds. Throws ArenaError, having changed nothing, when the
// directory belongs to another arena or is not an arena directory.
void prepareArenaDirectory(const ArenaPlan& plan, const std::string& directory);

// Plays the games without a result. On SIGINT, SIGTERM or SIGHUP no new game
// starts, every running judge is sent SIGTERM and waited for, and the signal is
// returned. Progress goes to `progress`. Throws ArenaError.
ArenaOutcome runArena(const ArenaPlan& plan, const ArenaOptions& options, std::ostream& progress);

}  // namespace glimmo::arena
