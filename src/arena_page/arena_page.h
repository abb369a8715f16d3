#pragma once

// The arena as a web page: one self-contained HTML file, like the replay page,
// with the ranking, pictures of the points, the players compared pair by pair,
// and every game's replay in the replay page's viewer. A page of many results
// is drawn from the players' tallies alone and leaves each game's details out.

#include <cstddef>
#include <string>
#include <vector>

#include "arena/arena_report.h"

namespace glimmo::arena_page {

// The replay data that a page embeds at most, in bytes; past it the page names,
// for each game, the glimmo replay command that shows it instead.
inline constexpr std::size_t kEmbeddedReplayLimit = 50 * 1000 * 1000;

// The results past which a page holds no game's details (its message, standard
// error, replay or the command that shows it): its memory and size then grow
// by a few bytes a result.
inline constexpr std::size_t kDetailedResultLimit = 20 * 1000;

// Whether a page of this many results holds each game's details, for which
// its results must be loaded kept.
bool holdsGameDetails(std::size_t resultCount);

struct ArenaPageInput {
    // Loaded with its results kept when holdsGameDetails(its resultCount).
    const arena::ArenaResults& loaded;
    const std::vector<arena::PlayerStanding>& standings;
    const std::vector<arena::PairComparison>& comparisons;
    std::string title;
    std::size_t replayLimit = kEmbeddedReplayLimit;
    // Served while the arena runs: html[data-live], and the page may ask its
    // server for what has changed.
    bool live = false;
};

// The results of arena directories as a page takes them: kept when
// holdsGameDetails of their number.
arena::ArenaResults loadPageResults(const std::vector<std::string>& directories);

// The page's title: "Arena" and the directories.
std::string arenaTitle(const std::vector<std::string>& directories);

// The page as HTML text.
std::string arenaPage(const ArenaPageInput& input);

// Writes the page to `path` whole (throws replay::ReplayInputError when it
// cannot).
void writeArenaPage(const ArenaPageInput& input, const std::string& path);

}  // namespace glimmo::arena_page
