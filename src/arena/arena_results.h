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
    std::optional<ArenaPlan> plan;  // from the arena.json files, when all agree
    std::vector<Shard> shards;      // of those files, one per directory
    std::vector<std::string> directories;
    // Only when loaded for an audit: every result, and where it was found.
    std::vector<GameResult> results;
    std::vector<std::string> resultDirectory;
};

// Reads DIR/results.csv (and DIR/arena.json) of each directory, a result at a
// time, keeping every result itself only with `keepResults`. Throws ArenaError
// when one cannot be read, when the directories belong to different arenas, or
// when a game of a player is found twice.
ArenaResults loadArenaResults(const std::vector<std::string>& directories,
                              bool keepResults = false);

// How many of the arena's pairs have no result (0 when the plan is unknown).
std::size_t missingGames(const ArenaResults& results);

}  // namespace glimmo::arena
