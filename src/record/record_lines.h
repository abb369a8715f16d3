#pragma once

// The lines of a game record exactly as the judge writes them, each with its
// CR LF line end, and the way a record line is shown in a message.

#include <cstdint>
#include <string>
#include <string_view>

#include "rules/board.h"

namespace glimmo::record {

inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr std::string_view kHeaderPrefix = "Pocet tahu do konce hry: ";
inline constexpr std::string_view kRunTimePrefix = "Pocitacova inteligence dobehla za ";
inline constexpr std::string_view kRunTimeSuffix = "ms";
inline constexpr std::string_view kMovePrefix = "Pocitacova inteligence vratila nasledujici tah: ";
inline constexpr std::string_view kPointsPrefix = "Pocet bodu za zvoleny tah: ";
inline constexpr std::string_view kPointsMiddle = ", pocet bodu celkem: ";

// The judge's limit on a player's run; a longer run is never written.
inline constexpr std::int64_t kRunTimeLimitMs = 5000;

std::string headerLine(std::int32_t remainingMoves);
// Line `row` (0 for the top row) of the board text.
std::string boardLine(const Board& board, int row);
// All eight lines of the board text: 80 bytes.
std::string boardText(const Board& board);
std::string runTimeLine(std::int64_t milliseconds);
std::string moveLine(const Move& move);  // the move is 0-based, the line 1-based
std::string pointsLine(std::int32_t movePoints, std::int32_t total);

// A record line as a message shows it, between quotes: printable ASCII as it
// is, a backslash doubled, CR, LF and tab as \r, \n and \t, any other byte as
// \xHH. Lines longer than a record line can be are cut and end in "...".
std::string shownLine(std::string_view bytes);

}  // namespace glimmo::record
