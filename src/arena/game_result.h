#pragma once

// One finished game as results.csv keeps it, and its CSV line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimmo::arena {

// A game's `end`: the moves used up, no valid move left, or an error (whose
// message tells which).
inline constexpr std::string_view kEndMovesUsedUp = "moves";
inline constexpr std::string_view kEndNoValidMove = "no-valid-move";
inline constexpr std::string_view kEndError = "error";

struct GameResult {
    std::string player;
    std::string game;
    std::string end;      // "moves", "no-valid-move" or "error"
    std::string message;  // the judge's end message
    std::int32_t moves = 0;
    std::int32_t points = 0;
    std::int64_t maxRunMs = 0;
    std::int64_t wallMs = 0;
    int judgeExit = 0;
};

inline constexpr const char* kResultsHeader =
    "player,game,end,message,moves,points,max_run_ms,wall_ms,judge_exit\n";

// The result's line, ended by a line feed, fields quoted where CSV needs it.
std::string formatResultLine(const GameResult& result);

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

// The result of a record of nine fields; nothing when it is not one.
std::optional<GameResult> resultFromRecord(const std::vector<std::string>& fields);

// The same into `result`, reusing its storage; false when the record is not one
// (`result` is then left in any state).
bool readResultRecord(const std::vector<std::string>& fields, GameResult& result);

}  // namespace glimmo::arena
