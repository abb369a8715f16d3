#pragma once

#include "rules/board.h"

namespace glimmo {

// Whether some exchange of two orthogonal neighbours would let one of the two moved
// stones complete a triple in its new cell. Reads the board in place, allocates nothing.
bool hasValidMove(const Board& board);

}  // namespace glimmo
