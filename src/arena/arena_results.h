#pragma once

// The results of one arena directory, or of the shards of one arena merged,
// read once, a result at a time, into the players' tallies.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "arena/arena_plan.h"
#include "arena/game_result.h"
#include "arena/standings.h"

namespace glimmo::arena {

// The results of arena directories taken together.
struct ArenaResults {
    // Per player: the plan's players first, in its order (when the directories
    // have one), then others as found; a player may have no result yet.
    std::vector<PlayerTally> players;
    // The games that GamePoints are numbered by, in the same way. With a plan,
    // players[p].points place game (p, points[i].game) of the plan's matrix.
    std::vector<std::string> games;
    std::size_t resultCount = 0;
    // From the arena.json files, when all agree (the one with the most players
    // where some shard was resumed with late players before another).
    std::optional<ArenaPlan> plan;
    std::vector<Shard> shards;  // of those files, one per directory
    std::vector<std::string> directories;
    // Only when loaded for an audit: every result, and where it was found.
    std::vector<GameResult> results;
    std::vector<std::string> resultDirectory;
};

// Reads DIR/results.csv (and DIR/arena.json) of each directory, a result at a
// time, keeping every result itself only with `keepResults`. Of a game of a
// player that a directory holds more than once (played again), the last
// result stands and the earlier ones are left out (the directories are then
// read twice). Throws ArenaError when one cannot be read, when the directories
// belong to different arenas, or when a game of a player is found in two
// directories.
ArenaResults loadArenaResults(const std::vector<std::string>& directories,
                              bool keepResults = false);

// How many of the arena's pairs have no result (0 when the plan is unknown).
std::size_t missingGames(const ArenaResults& results);

}  // namespace glimmo::arena
