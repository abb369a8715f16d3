#pragma once

// The pairs of an arena's shard that its results.csv already holds, found by
// the names in the results and kept as bits per pair of the plan: what a
// resumed arena needs of the games played before. Of a pair with several
// results (played again), the last one stands.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "arena/arena_plan.h"
#include "arena/game_result.h"

namespace glimmo::arena {

class FinishedPairs {
public:
    // Keeps a reference to the plan.
    explicit FinishedPairs(const ArenaPlan& plan);

    // Notes the file's next result, read back in the file's order, and returns
    // whether it counts. One of a pair outside the shard is only remembered
    // (the first such), so that the whole file is checked first; one of a
    // player's game from before the player's rerun began counts for nothing.
    bool add(const GameResult& result);

    bool contains(const Pair& pair) const;
    // Whether the pair's result is one of the arena's own errors.
    bool endedInArenaError(const Pair& pair) const;
    // The pairs whose result is an error.
    std::size_t errors() const { return errors_; }
    // The first result, as (player, game), of a pair that is not the shard's.
    const std::optional<std::pair<std::string, std::string>>& firstStranger() const {
        return firstStranger_;
    }

private:
    const ArenaPlan& plan_;
    PairOrder order_;
    std::unordered_map<std::string, std::uint32_t> playerNumbers_;
    std::unordered_map<std::string, std::uint32_t> gameNumbers_;
    std::uint64_t row_ = 0;         // the next result's row in the file
    std::vector<bool> finished_;    // by the pair's position in the arena
    std::vector<bool> error_;       // the same: its result is an error
    std::vector<bool> arenaError_;  // the same: one of the arena's own
    std::size_t errors_ = 0;
    std::optional<std::pair<std::string, std::string>> firstStranger_;
};

}  // namespace glimmo::arena
