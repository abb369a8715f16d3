#pragma once

// The lines of a game record exactly as the judge writes them, each with its
// CR LF line end, and the way a record line is shown in a message: the judge's
// record writes them, the record model reads them back against them.

#include <cstdint>
#include <string>
#include <string_view>

#include "rules/board.h"

namespace glimmo {

std::string headerLine(std::int32_t remainingMoves);
// Line `row` (0 for the top row) of the board text.
std::string boardLine(const Board& board, int row);
// All eight lines of the board text: 80 bytes.
std::string boardText(const Board& board);
std::string runTimeLine(std::int64_t milliseconds);
std::string moveLine(const Move& move);  // the move is 0-based, the line 1-based
std::string pointsLine(std::int32_t movePoints, std::int32_t total);

// The same lines appended to `out`, and the board line checked in place: the
// replay's way, which allocates nothing once `out` has grown.
void appendHeaderLine(std::string& out, std::int32_t remainingMoves);
void appendPointsLine(std::string& out, std::int32_t movePoints, std::int32_t total);
bool isBoardLine(std::string_view line, const Board& board, int row);

// A record line as a message shows it, between quotes: printable ASCII as it
// is, a backslash doubled, CR, LF and tab as \r, \n and \t, any other byte as
// \xHH. Lines longer than a record line can be are cut and end in "...".
std::string shownLine(std::string_view bytes);
// The same, cut at the start where too long ("..." then the line's end): for
// a line whose end is what counts.
std::string shownLineEnd(std::string_view bytes);
// The same escapes over the whole text, uncut: any text on one line of printable ASCII.
std::string escapedText(std::string_view bytes);

}  // namespace glimmo
