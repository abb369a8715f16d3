#include "arena/comparisons.h"

#include <cmath>
#include <cstdint>
#include <limits>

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

PairComparison compare(const PlayerTally& a, const std::vector<std::int32_t>& aPoints,
                       const PlayerTally& b, const std::vector<std::int32_t>& bPoints) {
    PairComparison comparison;
    comparison.playerA = a.standing.player;
    comparison.playerB = b.standing.player;
    std::vector<double> differences;
    for (std::size_t game = 0; game < aPoints.size() && game < bPoints.size(); ++game) {
        if (aPoints[game] == kNoResult || bPoints[game] == kNoResult) {
            continue;
        }
        const double difference = static_cast<double>(bPoints[game]) - aPoints[game];
        differences.push_back(difference);
        ++(difference > 0 ? comparison.wins : difference < 0 ? comparison.losses : comparison.ties);
    }
    const std::size_t n = differences.size();
    comparison.games = n;
    if (n == 0) {
        return comparison;
    }
    double sum = 0;
    for (const double difference : differences) {
        sum += difference;
    }
    const double mean = sum / static_cast<double>(n);
    comparison.meanDifference = mean;
    if (n < 2) {
        return comparison;
    }
    double squares = 0;
    for (const double difference : differences) {
        squares += (difference - mean) * (difference - mean);
    }
    const double degrees = static_cast<double>(n - 1);
    const double standardError = std::sqrt(squares / degrees / static_cast<double>(n));
    const double halfWidth = intervalHalfWidth(standardError, degrees);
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
    for (std::size_t a = 0; a < played.size(); ++a) {
        for (std::size_t b = a + 1; b < played.size(); ++b) {
            comparisons.push_back(compare(*played[a], points[a], *played[b], points[b]));
        }
    }
    return comparisons;
}

}  // namespace glimmo::arena
