#pragma once

// The players of an arena ranked by mean points, with how their games ended:
// each result added to its player's tally as it is read, the ranking made from
// the tallies.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "arena/game_result.h"
#include "record/endings.h"

namespace glimmo::arena {

struct PlayerStanding {
    int rank = 0;
    std::string player;
    std::size_t games = 0;
    double meanPoints = 0;
    double medianPoints = 0;
    std::int32_t minPoints = 0;
    std::int32_t maxPoints = 0;
    double meanMoves = 0;
    // The games that ended each way, by record::GameEnd (NoMove, the record's
    // own, stays 0: the summary tells its two kinds apart).
    std::array<std::size_t, record::kGameEndCount> ends{};
    std::int64_t maxRunMs = 0;
    std::optional<std::size_t> auditFailures;  // when the records were audited

    std::size_t ended(record::GameEnd end) const { return ends[static_cast<std::size_t>(end)]; }
};

// One game's points and how it ended; the game is told by its number in
// ArenaResults::games.
struct GamePoints {
    std::uint32_t game = 0;
    std::int32_t points = 0;
    record::GameEnd end = record::GameEnd::MovesUsedUp;
};

// What the table needs of one player's games, gathered one result at a time:
// the counts, extremes and longest run in `standing` (its means and median are
// left to the ranking), the sums for the means, and each game's points.
struct PlayerTally {
    PlayerStanding standing;
    double pointSum = 0;
    double moveSum = 0;
    std::vector<GamePoints> points;  // in the order the results were read
};

// Adds a result of the game numbered `game` to its player's tally.
void tallyResult(PlayerTally& tally, std::uint32_t game, const GameResult& result);

// The standings, best mean first (ties by name). `auditFailures`, when given,
// holds the failed audits per player.
std::vector<PlayerStanding> rankPlayers(
    const std::vector<GameResult>& results,
    const std::optional<std::map<std::string, std::size_t>>& auditFailures);
// The same from the players' tallies (those without a game are left out).
std::vector<PlayerStanding> rankPlayers(
    const std::vector<PlayerTally>& players,
    const std::optional<std::map<std::string, std::size_t>>& auditFailures);

// Whether any game of the standings failed an audit: rejected by the arena's
// own audit, or counted by the report's.
bool anyAuditFailed(const std::vector<PlayerStanding>& standings);

}  // namespace glimmo::arena
