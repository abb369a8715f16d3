#include "arena/comparisons.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "arena/student_t.h"

namespace glimmo::arena {

namespace {

// In place of the points of a game without a result (no game scores below 0).
constexpr std::int32_t kNoResult = std::numeric_limits<std::int32_t>::min();

// Each game's points of a player, by game number; kNoResult where it has none.
std::vector<std::int32_t> pointsByGame(const PlayerTally& tally) {
    std::vector<std::int32_t> byGame;
    for (const GamePoints& game : tally.points) {
        if (game.game >= byGame.size()) {
            byGame.resize(game.game + 1, kNoResult);
        }
        byGame[game.game] = game.points;
    }
    return byGame;
}

// The interval's half width for a standard error, the t quantile computed once
// for each number of degrees (the pairs of an arena mostly share theirs).
class HalfWidths {
public:
    double operator()(double standardError, double degrees) {
        const auto [at, added] = unitWidths_.try_emplace(degrees, 0.0);
        if (added) {
            at->second = intervalHalfWidth(1.0, degrees);
        }
        return at->second * standardError;
    }

private:
    std::unordered_map<double, double> unitWidths_;
};

PairComparison compare(const PlayerTally& a, const std::vector<std::int32_t>& aPoints,
                       const PlayerTally& b, const std::vector<std::int32_t>& bPoints,
                       HalfWidths& halfWidths) {
    PairComparison comparison;
    comparison.playerA = a.standing.player;
    comparison.playerB = b.standing.player;
    // One pass: the differences' sum and sum of squares taken from the first
    // difference, so that for whole points they stay whole and exact.
    std::size_t n = 0;
    std::int64_t shift = 0;
    std::int64_t sum = 0;
    double squares = 0;
    const std::size_t common = std::min(aPoints.size(), bPoints.size());
    for (std::size_t game = 0; game < common; ++game) {
        if (aPoints[game] == kNoResult || bPoints[game] == kNoResult) {
            continue;
        }
        const std::int64_t difference = std::int64_t{bPoints[game]} - aPoints[game];
        comparison.wins += difference > 0 ? 1 : 0;
        comparison.losses += difference < 0 ? 1 : 0;
        if (n == 0) {
            shift = difference;
        }
        const std::int64_t shifted = difference - shift;
        sum += shifted;
        squares += static_cast<double>(shifted) * static_cast<double>(shifted);
        ++n;
    }
    comparison.ties = n - comparison.wins - comparison.losses;
    comparison.games = n;
    if (n == 0) {
        return comparison;
    }
    const double count = static_cast<double>(n);
    const double shiftedSum = static_cast<double>(sum);
    const double mean = static_cast<double>(shift) + shiftedSum / count;
    comparison.meanDifference = mean;
    if (n < 2) {
        return comparison;
    }
    const double degrees = count - 1;
    const double spread = std::max(squares - shiftedSum * shiftedSum / count, 0.0);
    const double standardError = std::sqrt(spread / degrees / count);
    const double halfWidth = halfWidths(standardError, degrees);
    comparison.ciLow = mean - halfWidth;
    comparison.ciHigh = mean + halfWidth;
    return comparison;
}

}  // namespace

std::vector<PairComparison> comparePlayers(const std::vector<PlayerTally>& players) {
    std::vector<const PlayerTally*> played;
    std::vector<std::vector<std::int32_t>> points;
    for (const PlayerTally& tally : players) {
        if (tally.standing.games > 0) {
            played.push_back(&tally);
            points.push_back(pointsByGame(tally));
        }
    }
    std::vector<PairComparison> comparisons;
    HalfWidths halfWidths;
    for (std::size_t a = 0; a < played.size(); ++a) {
        for (std::size_t b = a + 1; b < played.size(); ++b) {
            comparisons.push_back(
                compare(*played[a], points[a], *played[b], points[b], halfWidths));
        }
    }
    return comparisons;
}

}  // namespace glimmo::arena
