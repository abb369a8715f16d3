#pragma once

// The files shared with the player program: the board text, vstup.txt that the
// judge writes before each run, and vystup.txt whose first line is the move.

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "files/file_names.h"
#include "rules/board.h"

namespace glimmo {

// 8 lines of 8 digits, each ended by CR LF: 80 bytes.
void writeBoardText(std::ostream& out, const Board& board);

// What vstup.txt holds: the remaining moves, CR LF, then the board text.
std::string playerInputText(std::int32_t remainingMoves, const Board& board);

// Writes vstup.txt with that text.
void writePlayerInput(std::int32_t remainingMoves, const Board& board);

// Deletes vystup.txt and makes sure it is gone.
void clearPlayerOutput();

// Reads and checks the first line of vystup.txt and returns it as a 0-based Move.
Move readPlayerMove();

// The checks of readPlayerMove on an open stream positioned at the move line:
// reads up to the first LF (with bounded memory, however long the line is),
// parses four integers as formatted `>> int` input in the classic locale would,
// and checks them. Throws RuntimeException with the move-line messages.
Move readMoveLine(std::istream& in);

}  // namespace glimmo
