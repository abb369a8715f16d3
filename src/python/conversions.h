#pragma once

// Between Python objects and the rules' values: boards as numpy arrays, moves as
// four numbers counted from 1, arrays of whole numbers checked for shape and
// range, and a game's inputs (board, refill lines, seed, refill length, move cap)
// read from the arguments a caller passes. Errors are Python's TypeError or
// ValueError with a message naming the argument.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gen/game_generator.h"
#include "rules/board.h"

namespace glimmo::python {

namespace py = pybind11;

// The board as a new 8x8 uint8 array, row 1 first.
py::array_t<std::uint8_t> boardArray(const Board& board);

// A sequence of four whole numbers (column1, row1, column2, row2), each 1 to 8,
// as a 0-based move.
Move moveFrom(py::handle object);
// (column1, row1, column2, row2), counted from 1.
py::tuple moveTuple(const Move& move);
// neighbourExchanges() as a 112 x 4 uint8 array of moves counted from 1.
py::array_t<std::uint8_t> neighbourExchangeArray();

// A C-ordered int64 copy of an array-like of whole numbers of the given shape
// (-1: any length) with every value from low to high; `what` names it in errors.
py::array_t<std::int64_t> integerArray(py::handle object, const std::string& what,
                                       std::vector<py::ssize_t> shape, std::int64_t low,
                                       std::int64_t high);
// An n x 4 array of moves counted from 1, or n indices into the neighbour
// exchanges (0 to 111), as 0-based moves.
std::vector<Move> movesFrom(py::handle actions, py::ssize_t count);

// 8x8 colours 1 to 6 without a triple.
Board boardFrom(py::handle object);
// 8 sequences of at least 8 colours, or None: columns refilled with empty cells.
RefillColumns refillFrom(py::handle object);
// A whole number from 0 to 2**64 - 1.
std::uint64_t seedFrom(py::handle object);
// A whole number, or a (minimum, maximum) pair, as `glimmo gen --refill-length`.
gen::RefillLength refillLengthFrom(py::handle object);
// A whole number from 1 to 2**64 - 1, or None: 0, no cap.
std::uint64_t maxStepsFrom(py::handle object);

}  // namespace glimmo::python
