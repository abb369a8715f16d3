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
};
ErrorKind classifyError(const std::string& message);

// The longest "Pocitacova inteligence dobehla za Nms" of the record at `path`;
// 0 when it has none or cannot be read.
std::int64_t longestRunMs(const std::string& path);

// The last `limit` bytes of the file ("" when it cannot be read).
std::string readTail(const std::string& path, std::size_t limit);

}  // namespace glimmo::arena
