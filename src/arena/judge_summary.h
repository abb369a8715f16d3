#pragma once

// What a judge run tells: its closing summary on standard output, and the
// longest player run in its record.

#include <cstdint>
#include <optional>
#include <string>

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

// How an error ended a game, told by the judge's end message.
enum class ErrorKind {
    TimeLimit,       // the player ran longer than the limit
    MissingOutput,   // the player left no vystup.txt
    BadMoveLine,     // vystup.txt empty, or its first line not a move
    ScoredNothing,   // the move makes no triple
    EndlessCascade,  // the move's cascade does not end
    Other,           // anything else (a bad game file, files that cannot be written)
    JudgeHung,       // the arena killed a judge that did not finish in time
    BadRecord,       // zaznam.txt could not be read safely (a link, not a regular file, ...)
    AuditRejected,   // the record did not pass its audit against the game and the summary
};
ErrorKind classifyError(const std::string& message);

// The longest run of the game: the largest run time of the record's run time
// lines, or the run time of an end message telling of a run over the time limit
// (which the record does not hold), whichever is longer; 0 when neither tells one.
std::int64_t longestRunMs(const std::string& record, const std::string& endMessage);

}  // namespace glimmo::arena
