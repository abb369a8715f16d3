#pragma once

// One finished game as results.csv keeps it, and its CSV line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/endings.h"

namespace glimmo::arena {

// A game's `end` column: the moves used up, no valid move left, or an error
// (whose kind the `kind` column tells).
inline constexpr std::string_view kEndMovesUsedUp = "moves";
inline constexpr std::string_view kEndNoValidMove = "no-valid-move";
inline constexpr std::string_view kEndError = "error";

struct GameResult {
    std::string player;
    std::string game;
    record::GameEnd kind = record::GameEnd::OtherError;  // how the game ended
    std::string message;                                 // the judge's end message
    std::int32_t moves = 0;
    std::int32_t points = 0;
    std::int64_t maxRunMs = 0;
    std::int64_t wallMs = 0;
    int judgeExit = 0;
};

// The `end` column of a game that ended so.
std::string_view endColumnOf(record::GameEnd kind);

// The columns results.csv has had: `kind` came last, so a file begun before
// it holds the others alone, and goes on so.
enum class ResultsLayout : std::uint8_t { WithoutKind, WithKind };

// The header line of a results file, ended by a line feed.
std::string resultsHeader(ResultsLayout layout = ResultsLayout::WithKind);

// The layout whose header the record is; nothing when it is none.
std::optional<ResultsLayout> layoutOfHeader(const std::vector<std::string>& fields);

// The result's line, ended by a line feed, fields quoted where CSV needs it.
std::string formatResultLine(const GameResult& result,
                             ResultsLayout layout = ResultsLayout::WithKind);

// One CSV field, quoted when it holds a comma, a quote, a line end or edge spaces.
std::string csvField(const std::string& text);

// The complete CSV records of `text`, each a list of fields, and the offset just
// past the last complete record (a record ends at a line feed outside quotes).
struct CsvRecords {
    std::vector<std::vector<std::string>> records;
    std::size_t completeLength = 0;
};
CsvRecords parseCsv(const std::string& text);

// Reads the record that starts at `begin` into `fields` (their storage reused)
// and returns the position just past its line feed; nullptr when the text ends
// before the record does.
const char* parseCsvRecord(const char* begin, const char* end, std::vector<std::string>& fields);

// The result of a record of that layout; nothing when it is not one. Without
// the `kind` column, the kind is told by the `end` and the message.
std::optional<GameResult> resultFromRecord(const std::vector<std::string>& fields,
                                           ResultsLayout layout = ResultsLayout::WithKind);

// The same into `result`, reusing its storage; false when the record is not one
// (`result` is then left in any state).
bool readResultRecord(const std::vector<std::string>& fields, ResultsLayout layout,
                      GameResult& result);

}  // namespace glimmo::arena
