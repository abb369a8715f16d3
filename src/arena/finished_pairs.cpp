/*
 * Turns the rows of a results file into bits per planned pair. The constructor maps the plan's
 * names to numbers, add() takes the rows one by one and turns their names into a position, and
 * contains() and endedInArenaError() then look up that same position. The row counter ties each
 * call of add() to a row of the file, so every row must be passed, in order.
 */
#include "arena/finished_pairs.h"

#include "arena/judge_summary.h"

namespace glimmo::arena {

FinishedPairs::FinishedPairs(const ArenaPlan& plan)
    : plan_(plan),
      order_(plan),
      finished_(plan.players.size() * plan.games.size()),
      error_(finished_.size()),
      arenaError_(finished_.size()) {
    for (std::size_t i = 0; i < plan.players.size(); ++i) {
        playerNumbers_.emplace(plan.players[i].name, static_cast<std::uint32_t>(i));
    }
    for (std::size_t i = 0; i < plan.games.size(); ++i) {
        gameNumbers_.emplace(plan.games[i].name, static_cast<std::uint32_t>(i));
    }
}

bool FinishedPairs::add(const GameResult& result) {
    const std::uint64_t row = row_++;
    const auto player = playerNumbers_.find(result.player);
    const auto game = gameNumbers_.find(result.game);
    const bool planned = player != playerNumbers_.end() && game != gameNumbers_.end();
    // The 0 only fills in for an unplanned pair: the test below returns before it is used.
    const std::size_t position = planned ? order_.position(game->second, player->second) : 0;
    if (!planned || !inShard(plan_, game->second, position)) {
        if (!firstStranger_) {
            firstStranger_.emplace(result.player, result.game);
        }
        return false;
    }
    // With rerunFromRow 5, the player's rows 0 to 4 count for nothing and row 5 is the first that
    // does.
    if (row < plan_.players[player->second].rerunFromRow) {
        return false;
    }
    const bool error = record::isError(result.kind);
    // Takes back the pair's earlier verdict first: an error replayed without one brings the count
    // from 1 to 0.
    errors_ = errors_ - (error_[position] ? 1 : 0) + (error ? 1 : 0);
    finished_[position] = true;
    error_[position] = error;
    arenaError_[position] = arena::endedInArenaError(result);
    return true;
}

bool FinishedPairs::contains(const Pair& pair) const { return finished_[pair.position]; }

bool FinishedPairs::endedInArenaError(const Pair& pair) const { return arenaError_[pair.position]; }

}  // namespace glimmo::arena
