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
    record::GameEnd kind = record::GameEnd::OtherError;
    std::string message;  // the end message, as the judge printed it
    std::int32_t moves = 0;
    std::int32_t points = 0;
};

// The closing summary at the end of the judge's standard output (the player's
// own output may come before it, even on the same line). Nothing when the
// output does not end with one.
std::optional<JudgeSummary> parseJudgeSummary(const std::string& output);

// How the judge's failure end message ended a game: TimeLimit, MissingOutput,
// BadMoveLine, ScoredNothing, EndlessCascade, or OtherError for anything else
// (a bad game file, files that cannot be written).
record::GameEnd classifyJudgeError(std::string_view message);

// How an error ended a game of a results file begun before the kind was kept
// (its rows tell it by their message alone): the judge's kinds, or the arena's
// own that such files knew, JudgeKilled, BadRecord, AuditRejected and
// NotRunnable. An arena error kind added later never needs to be here.
record::GameEnd classifyError(const std::string& message);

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
