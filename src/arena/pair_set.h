#pragma once

// A set of (player, game) pairs told by their numbers, a bit each: what an
// arena of millions of results keeps to know which games it has seen.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace glimmo::arena {

class PairSet {
public:
    // Room for `players` x `games` pairs at once; more grow as they come.
    PairSet(std::size_t players = 0, std::size_t games = 0);

    // Adds the pair; false when it was there already.
    bool insert(std::size_t player, std::size_t game);
    bool contains(std::size_t player, std::size_t game) const;

private:
    std::size_t gameWords_ = 0;
    std::vector<std::vector<std::uint64_t>> rows_;  // per player, a bit per game
};

}  // namespace glimmo::arena
