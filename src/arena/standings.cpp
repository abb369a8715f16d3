/*
 * Gathers game results into one tally per player and turns the tallies into ranked standings. A
 * tally keeps running sums, extremes and the list of points; means and median are worked out when
 * the ranking is made. Ranking from plain results builds the tallies first and hands them to the
 * ranking from tallies, so both give the same order.
 */
#include "arena/standings.h"

#include <algorithm>

#include "arena/game_result.h"
#include "record/endings.h"

namespace glimmo::arena {

namespace {

// Needs at least one game, which the ranking ensures by leaving out empty tallies. The points are
// copied because the selection below reorders them.
double median(const std::vector<GamePoints>& games) {
    std::vector<std::int32_t> values;
    values.reserve(games.size());
    for (const GamePoints& game : games) {
        values.push_back(game.points);
    }
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + middle, values.end());
    if (values.size() % 2 == 1) {
        return values[middle];
    }
    // With an even count, the lower middle value is the largest of those before the upper one.
    // Points 7, 1, 4, 10 give 7 at the middle and 4 below it, so 5.5; adding as doubles keeps the
    // half and cannot overflow.
    const std::int32_t below = *std::max_element(values.begin(), values.begin() + middle);
    return (static_cast<double>(below) + values[middle]) / 2;
}

void countEnd(PlayerStanding& standing, const GameResult& result) {
    ++standing.ends[static_cast<std::size_t>(result.kind)];
}

// Fills in a copy, so the tally can take more results and be ranked again.
PlayerStanding standingOf(const PlayerTally& tally) {
    PlayerStanding standing = tally.standing;
    standing.meanPoints = tally.pointSum / static_cast<double>(standing.games);
    standing.meanMoves = tally.moveSum / static_cast<double>(standing.games);
    standing.medianPoints = median(tally.points);
    return standing;
}

}  // namespace

void tallyResult(PlayerTally& tally, std::uint32_t game, const GameResult& result) {
    PlayerStanding& standing = tally.standing;
    // The count still excludes this result, so 0 marks the first one, which sets both extremes.
    // Counting earlier would leave the minimum at its initial 0 for a player with 5 and 8 points.
    if (standing.games == 0 || result.points < standing.minPoints) {
        standing.minPoints = result.points;
    }
    if (standing.games == 0 || result.points > standing.maxPoints) {
        standing.maxPoints = result.points;
    }
    ++standing.games;
    tally.pointSum += result.points;
    tally.moveSum += result.moves;
    standing.maxRunMs = std::max(standing.maxRunMs, result.maxRunMs);
    countEnd(standing, result);
    tally.points.push_back(GamePoints{game, result.points, result.kind});
}

std::vector<PlayerStanding> rankPlayers(
    const std::vector<GameResult>& results,
    const std::optional<std::map<std::string, std::size_t>>& auditFailures) {
    std::map<std::string, std::size_t> playerNumbers;
    std::map<std::string, std::uint32_t> gameNumbers;
    std::vector<PlayerTally> players;
    for (const auto& result : results) {
        // An existing name keeps its number; a new one gets the current size, which is then the
        // index of the tally appended for it.
        const auto player = playerNumbers.emplace(result.player, players.size()).first->second;
        if (player == players.size()) {
            players.emplace_back().standing.player = result.player;
        }
        const auto game =
            gameNumbers.emplace(result.game, static_cast<std::uint32_t>(gameNumbers.size()))
                .first->second;
        tallyResult(players[player], game, result);
    }
    return rankPlayers(players, auditFailures);
}

std::vector<PlayerStanding> rankPlayers(
    const std::vector<PlayerTally>& players,
    const std::optional<std::map<std::string, std::size_t>>& auditFailures) {
    // Pointers spare copying the lists of points; they stay valid because the tallies are not
    // changed here.
    std::vector<const PlayerTally*> byName;
    for (const auto& tally : players) {
        if (tally.standing.games > 0) {
            byName.push_back(&tally);
        }
    }
    std::sort(byName.begin(), byName.end(), [](const PlayerTally* a, const PlayerTally* b) {
        return a->standing.player < b->standing.player;
    });
    std::vector<PlayerStanding> standings;
    for (const PlayerTally* tally : byName) {
        standings.push_back(standingOf(*tally));
        // Once audits are given, a player missing from them has 0 failures; without audits the
        // field stays empty.
        if (auditFailures) {
            const auto found = auditFailures->find(tally->standing.player);
            standings.back().auditFailures = found == auditFailures->end() ? 0 : found->second;
        }
    }
    // Stability keeps the name order among equal means.
    std::stable_sort(standings.begin(), standings.end(),
                     [](const PlayerStanding& a, const PlayerStanding& b) {
                         return a.meanPoints > b.meanPoints;
                     });
    // Equal means still get successive ranks, such as 1 and 2.
    for (std::size_t i = 0; i < standings.size(); ++i) {
        standings[i].rank = static_cast<int>(i + 1);
    }
    return standings;
}

bool anyAuditFailed(const std::vector<PlayerStanding>& standings) {
    return std::any_of(standings.begin(), standings.end(), [](const PlayerStanding& standing) {
        return standing.ended(record::GameEnd::AuditRejected) > 0 ||
               standing.auditFailures.value_or(0) > 0;
    });
}

}  // namespace glimmo::arena
