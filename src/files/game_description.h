#pragma once

// The game description file: 8 board lines of exactly 8 digits 1 to 6, then
// 8 refill lines of at least 8 such digits; LF or CR LF line ends; lines after
// the 16th are never read. Every defect throws RuntimeException.

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "rules/board.h"

namespace glimmo {

// Opens the named file (binary), loads board and refill columns, sets every
// cursor to 0 and closes the file.
void loadGameDescription(const std::string& fileName, Board& board, RefillColumns& refill);

// Reads and checks the eight board lines, then refuses a board holding a triple.
// Leaves the stream at the start of line 9.
void loadBoard(std::istream& in, Board& board);

// Reads and checks the eight refill lines, each to its end however long it is,
// and fills the sequences with the first kDealtColourCount colours of each, the
// only ones that can ever be dealt.
void loadRefillColumns(std::istream& in, RefillColumns& refill);

// Reads and checks refill line `column` (0-based) as loadRefillColumns does.
// `digitsBefore` colour digits of the line count as read already, which lets
// tests reach the lengths and positions of lines beyond 4 GiB (where a 32-bit
// counter would wrap) without feeding them; the colours kept are then those
// among the first kDealtColourCount of the whole line.
void loadRefillLine(std::istream& in, int column, std::vector<Colour>& sequence,
                    std::uint64_t digitsBefore = 0);

}  // namespace glimmo
