#pragma once

// A game position as plain Python values, for pickling: (board, lines, cursors)
// with the board's 64 cells and each refill line as bytes, and the 8 cursors
// as bytes. Positions read back are checked, so that a damaged or made-up state
// raises ValueError instead of reaching past a line's end.

#include <pybind11/pybind11.h>

#include "rules/position.h"

namespace glimmo::python {

pybind11::tuple positionState(const Board& board, const RefillColumns& refill);
Position positionFrom(pybind11::handle state);

}  // namespace glimmo::python
