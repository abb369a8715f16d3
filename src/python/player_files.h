#pragma once

// The player's side of the judge's files: vstup.txt (the moves left, then the
// board) and vystup.txt (the move as one line of four numbers).

#include <cstdint>
#include <string>

#include "rules/board.h"

namespace glimmo::python {

struct PlayerInput {
    std::int64_t movesLeft = 0;
    Board board;
};

// Reads what the judge writes: a line with the number of moves left, then 8 lines
// of 8 digits 1 to 6; LF or CR LF. Throws std::invalid_argument naming the file
// and the line, or std::system_error when the file cannot be read.
PlayerInput readPlayerInput(const std::string& path);

// Writes "column1 row1 column2 row2" and LF, counted from 1 (the move is 0-based).
// Throws std::system_error when the file cannot be written.
void writePlayerMove(const Move& move, const std::string& path);

}  // namespace glimmo::python
