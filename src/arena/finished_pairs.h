#pragma once

// The pairs of an arena's shard that its results.csv already holds, found by
// the names in the results and kept as a bit per pair of the plan: what a
// resumed arena needs of the games played before.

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

    // Notes a result read back. One of a pair outside the shard is only
    // remembered (the first such), so that the whole file is checked first.
    void add(const GameResult& result);

    bool contains(const Pair& pair) const;
    // The results that ended in an error, each line counted.
    std::size_t errors() const { return errors_; }
    // The first result, as (player, game), of a pair that is not the shard's.
    const std::optional<std::pair<std::string, std::string>>& firstStranger() const {
        return firstStranger_;
    }

private:
    const ArenaPlan& plan_;
    std::size_t players_;
    std::unordered_map<std::string, std::uint32_t> playerNumbers_;
    std::unordered_map<std::string, std::uint32_t> gameNumbers_;
    std::vector<bool> finished_;  // by the pair's position in the arena
    std::size_t errors_ = 0;
    std::optional<std::pair<std::string, std::string>> firstStranger_;
};

}  // namespace glimmo::arena
