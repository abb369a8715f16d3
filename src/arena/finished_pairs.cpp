#include "arena/finished_pairs.h"

namespace glimmo::arena {

FinishedPairs::FinishedPairs(const ArenaPlan& plan)
    : plan_(plan),
      players_(plan.players.size()),
      finished_(plan.players.size() * plan.games.size()) {
    for (std::size_t i = 0; i < plan.players.size(); ++i) {
        playerNumbers_.emplace(plan.players[i].name, static_cast<std::uint32_t>(i));
    }
    for (std::size_t i = 0; i < plan.games.size(); ++i) {
        gameNumbers_.emplace(plan.games[i].name, static_cast<std::uint32_t>(i));
    }
}

void FinishedPairs::add(const GameResult& result) {
    const auto player = playerNumbers_.find(result.player);
    const auto game = gameNumbers_.find(result.game);
    const bool planned = player != playerNumbers_.end() && game != gameNumbers_.end();
    const std::size_t position = planned ? game->second * players_ + player->second : 0;
    if (!planned || !inShard(plan_, game->second, position)) {
        if (!firstStranger_) {
            firstStranger_.emplace(result.player, result.game);
        }
        return;
    }
    finished_[position] = true;
    errors_ += result.end == kEndError ? 1 : 0;
}

bool FinishedPairs::contains(const Pair& pair) const { return finished_[pair.position]; }

}  // namespace glimmo::arena
