#pragma once

// What a judge run tells: its closing summary on standard output, and the
// longest player run in its record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "arena/game_result.h"
#include "record/endings.h"

namespace glimmo::arena {

struct JudgeSummary {
    std::string end;      // "moves", "no-valid-move" or "error"
    std::string message;  // the end message, as the judge printed it
    std::int32_t moves = 0;
    std::int32_t points = 0;
};

// The closing summary at the end of the judge's standard output (the player's
// own output may come before it, even on the same line). Nothing when the
// output does not end with one.
std::optional<JudgeSummary> parseJudgeSummary(const std::string& output);

// How an error ended a game, told by its end message (the judge's, or one of
// the arena's own): TimeLimit, MissingOutput, BadMoveLine, ScoredNothing,
// EndlessCascade, JudgeKilled, BadRecord, AuditRejected, or OtherError for
// anything else (a bad game file, files that cannot be written).
record::GameEnd classifyError(const std::string& message);

// How a game of results.csv ended, by its `end` and its message.
record::GameEnd gameEndOf(std::string_view end, const std::string& message);

// Whether the game ended in one of the arena's own errors, which it may play
// again: a judge that it stopped for running too long or whose summary never
// came (an error without a message), a record that could not be read safely
// or failed its audit, or a player that could not be run.
bool endedInArenaError(const GameResult& result);

// The longest run of the game: the largest run time of the record's run time
// lines, or the run time of an end message telling of a run over the time limit
// (which the record does not hold), whichever is longer; 0 when neither tells one.
std::int64_t longestRunMs(const std::string& record, const std::string& endMessage);

}  // namespace glimmo::arena
