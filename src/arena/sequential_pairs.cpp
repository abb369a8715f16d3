/*
 * Feeds a sequential test with the point differences of the plan's first two players, game by game
 * in plan order. Results may arrive in any order: set() stores them, and feed() advances next_ as
 * far as both players' points are known or until the test settles.
 */
#include "arena/sequential_pairs.h"

namespace glimmo::arena {

SequentialPairs::SequentialPairs(const ArenaPlan& plan, std::vector<bool> counted)
    : settings_(plan.sequential.value()), test_(settings_), counted_(std::move(counted)) {
    // Games beyond the end of the given vector count.
    counted_.resize(plan.games.size(), true);
    for (std::size_t player = 0; player < 2; ++player) {
        playerNumbers_.emplace(plan.players.at(player).name, player);
        points_[player].resize(plan.games.size());
    }
    for (std::size_t game = 0; game < plan.games.size(); ++game) {
        gameNumbers_.emplace(plan.games[game].name, game);
    }
    feed();
}

void SequentialPairs::note(const GameResult& result) {
    const auto player = playerNumbers_.find(result.player);
    const auto game = gameNumbers_.find(result.game);
    if (player != playerNumbers_.end() && game != gameNumbers_.end()) {
        note(player->second, game->second, result.points);
    }
}

void SequentialPairs::note(std::size_t player, std::size_t game, std::int32_t points) {
    set(player, game, points);
}

void SequentialPairs::forget(std::size_t player, std::size_t game) {
    set(player, game, std::nullopt);
}

void SequentialPairs::set(std::size_t player, std::size_t game,
                          std::optional<std::int32_t> points) {
    // Noting the same points again changes nothing and so does not restart the test.
    if (player >= 2 || game >= counted_.size() || points_[player][game] == points) {
        return;
    }
    points_[player][game] = points;
    // The test may already include this game's old points, so it starts afresh and feed() replays
    // the stored points from game 0.
    if (game < next_) {
        test_ = SequentialTest(settings_);
        next_ = 0;
    }
    feed();
}

void SequentialPairs::feed() {
    while (next_ < counted_.size() && !test_.settled()) {
        if (counted_[next_]) {
            const auto& a = points_[0][next_];
            const auto& b = points_[1][next_];
            if (!a || !b) {
                return;
            }
            // Second player minus first: 12 and 15 points add +3. The cast comes first so that the
            // subtraction cannot overflow an int32.
            test_.add(static_cast<double>(*b) - *a);
        }
        ++next_;
    }
}

std::optional<SequentialTest> sequentialTestOf(const ArenaResults& results) {
    if (!results.plan || !results.plan->sequential) {
        return std::nullopt;
    }
    const ArenaPlan& plan = *results.plan;
    std::vector<bool> counted(plan.games.size());
    for (const Shard& shard : results.shards) {
        // A game counts when at least one of the shards holds it, so games left to other shards do
        // not hold up feed().
        const ArenaPlan ofShard{{}, {}, plan.moves, shard, plan.sequential, std::nullopt};
        for (std::size_t game = 0; game < plan.games.size(); ++game) {
            counted[game] = counted[game] || inShard(ofShard, game, 0);
        }
    }
    SequentialPairs pairs(plan, std::move(counted));
    for (std::size_t player = 0; player < 2 && player < results.players.size(); ++player) {
        for (const GamePoints& game : results.players[player].points) {
            pairs.note(player, game.game, game.points);
        }
    }
    return pairs.test();
}

}  // namespace glimmo::arena
