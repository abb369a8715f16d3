#pragma once

// The arena as a web page: one self-contained HTML file, like the replay page,
// with the ranking, pictures of the points, the players compared pair by pair,
// and every game's replay in the replay page's viewer.

#include <cstddef>
#include <string>
#include <vector>

#include "arena/arena_report.h"

namespace glimmo::arena_page {

// The replay data that a page embeds at most, in bytes; past it the page names,
// for each game, the glimmo replay command that shows it instead.
inline constexpr std::size_t kEmbeddedReplayLimit = 50 * 1000 * 1000;

struct ArenaPageInput {
    const arena::ArenaResults& loaded;  // loaded with its results kept
    const std::vector<arena::PlayerStanding>& standings;
    const std::vector<arena::PairComparison>& comparisons;
    std::string title;
    std::size_t replayLimit = kEmbeddedReplayLimit;
};

// The page as HTML text.
std::string arenaPage(const ArenaPageInput& input);

// Writes the page to `path` whole (throws replay::ReplayInputError when it
// cannot).
void writeArenaPage(const ArenaPageInput& input, const std::string& path);

}  // namespace glimmo::arena_page
