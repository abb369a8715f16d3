#pragma once

// The games of an arena played until settled, fed to its sequential test in
// the arena's order: each game's difference B - A enters once both players
// have its result and every earlier game has entered, so that the verdict is
// the same whichever game finished first. A later result of a game replaces
// the earlier (a game played again), as if it had come first.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "arena/arena_plan.h"
#include "arena/arena_results.h"
#include "arena/game_result.h"
#include "arena/sequential_test.h"

namespace glimmo::arena {

class SequentialPairs {
public:
    // The plan must have a sequential test. `counted` tells, per game of the
    // plan, whether it enters the test (empty: every game); the others are
    // passed over.
    explicit SequentialPairs(const ArenaPlan& plan, std::vector<bool> counted = {});

    // Takes a result; one of another arena's player or game changes nothing.
    void note(const GameResult& result);
    // The same by the player's (0: A, 1: B) and the game's numbers in the plan.
    void note(std::size_t player, std::size_t game, std::int32_t points);
    // Takes the player's result of the game back: the game waits for another.
    void forget(std::size_t player, std::size_t game);

    const SequentialTest& test() const { return test_; }

private:
    // Sets the player's points of the game; the test is taken again from its
    // first game when one that has entered it changes.
    void set(std::size_t player, std::size_t game, std::optional<std::int32_t> points);
    void feed();

    SequentialTestSettings settings_;
    SequentialTest test_;
    std::vector<bool> counted_;
    std::unordered_map<std::string, std::size_t> playerNumbers_;
    std::unordered_map<std::string, std::size_t> gameNumbers_;
    std::vector<std::optional<std::int32_t>> points_[2];  // by game, of A and of B
    std::size_t next_ = 0;                                // the next game to enter
};

// The test of the results of arena directories (of a plan with a sequential
// test) on the games of the shards they hold; none without such a plan.
std::optional<SequentialTest> sequentialTestOf(const ArenaResults& results);

}  // namespace glimmo::arena
