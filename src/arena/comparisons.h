#pragma once

// Which of two players is better: for every pair, on the games both played, how
// often each scored more and the mean difference in points with its 95% paired
// t-interval.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "arena/standings.h"

namespace glimmo::arena {

// How the intervals are made, as the report names it. The report writes the
// figures rounded to 6 decimals.
inline constexpr const char* kComparisonMethod = "paired t-interval, 95%";

// Player B against player A, B the later of the two in the players' order.
// Wins, losses and ties are B's: games where B scored more than A, less, the same.
struct PairComparison {
    std::string playerA;
    std::string playerB;
    std::size_t games = 0;  // played by both
    std::size_t wins = 0;
    std::size_t losses = 0;
    std::size_t ties = 0;
    std::optional<double> meanDifference;  // of B - A; none without a common game
    // The interval's ends; none with fewer than two common games.
    std::optional<double> ciLow;
    std::optional<double> ciHigh;
};

// Every pair of the players that have a game, in their order: (1, 2), (1, 3),
// ..., (2, 3), ...
std::vector<PairComparison> comparePlayers(const std::vector<PlayerTally>& players);

}  // namespace glimmo::arena
