#pragma once

// The table of an arena: the players ranked by mean points, with how their
// games ended. Built from the results of one directory or of the shards of one
// arena merged.

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "arena/arena_plan.h"
#include "arena/game_result.h"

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
    std::size_t movesUsedUp = 0;
    std::size_t noValidMove = 0;
    std::size_t timeLimit = 0;
    std::size_t missingOutput = 0;
    std::size_t badMoveLine = 0;
    std::size_t scoredNothing = 0;
    std::size_t endlessCascade = 0;
    std::size_t otherErrors = 0;
    std::int64_t maxRunMs = 0;
    std::size_t judgeKilled = 0;               // judges the arena killed for running too long
    std::size_t badRecord = 0;                 // records that could not be read safely
    std::size_t auditRejected = 0;             // games whose record failed the arena's audit
    std::optional<std::size_t> auditFailures;  // when the records were audited
};

// The results of arena directories taken together.
struct ArenaResults {
    std::vector<GameResult> results;
    std::optional<ArenaPlan> plan;  // from the arena.json files, when all agree
    std::vector<std::string> directories;
    std::vector<std::string> resultDirectory;  // for each result, where it was found
};

// Reads DIR/results.csv (and DIR/arena.json) of each directory. Throws
// ArenaError when one cannot be read, when the directories belong to different
// arenas, or when a game of a player is found twice.
ArenaResults loadArenaResults(const std::vector<std::string>& directories);

// How many of the arena's pairs have no result (0 when the plan is unknown).
std::size_t missingGames(const ArenaResults& results);

// The standings, best mean first (ties by name). `auditFailures`, when given,
// holds the failed audits per player.
std::vector<PlayerStanding> rankPlayers(
    const std::vector<GameResult>& results,
    const std::optional<std::map<std::string, std::size_t>>& auditFailures);

enum class ReportFormat { Table, Csv, Json };

void writeReport(const std::vector<PlayerStanding>& standings, ReportFormat format,
                 std::ostream& out);

// Whether any game of the standings failed an audit: rejected by the arena's
// own audit, or counted by the report's.
bool anyAuditFailed(const std::vector<PlayerStanding>& standings);

}  // namespace glimmo::arena
