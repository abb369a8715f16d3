#pragma once

// What the arena's page draws, as JSON: the report's table with its bands of
// players the data cannot tell apart, the comparisons, the sequential test,
// how many games are played of how many, and each player's points and ending
// of each game. It is made from the players' tallies alone, so that it takes
// a few bytes a result at any size; the page and the live page both use it.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "arena/arena_report.h"

namespace glimmo::arena_page {

struct SummaryInput {
    const arena::ArenaResults& loaded;
    const std::vector<arena::PlayerStanding>& standings;
    const std::vector<arena::PairComparison>& comparisons;
    std::string title;
};

// The summary's parts of a bounded size: the title, the report's columns and
// rows, the bands, the comparisons, the sequential test, the players, games
// and endings, and the counts of results ("results") and of the arena's
// games ("planned", null when no plan is known).
nlohmann::ordered_json summaryFacts(const SummaryInput& input);

// The whole summary, safe inside a <script> element: `facts` with, per player
// (in the arena's order) and game, its points ("points") and its ending as an
// index into "endings" ("ends"), null where the player has no result.
std::string summaryJson(const arena::ArenaResults& loaded, const nlohmann::ordered_json& facts);

// How many games have a result of how many the shards that the directories
// hold have; none when the directories hold no plan.
struct PlayedGames {
    std::size_t played = 0;
    std::optional<std::size_t> planned;
};
PlayedGames playedGames(const arena::ArenaResults& loaded);

}  // namespace glimmo::arena_page
