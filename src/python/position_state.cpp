/*
 * Converts a game position to a tuple of byte strings and back. Writing copies the board, refill
 * lines and cursors as they are. Reading checks types, lengths, colours and cursors before it
 * builds a Position, and reports what does not fit as ValueError.
 */
#include "python/position_state.h"

#include <algorithm>
#include <string>

namespace glimmo::python {
namespace {

namespace py = pybind11;

const char* const kStateShape =
    "a game's state is (board, lines, cursors): 64 bytes, 8 byte strings of 8 to 256 colours "
    "and 8 bytes";

std::string bytesOf(const Colour* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Bytes of colours 0 to 6 (0: an empty cell, or a line a player cannot see).
std::string coloursFrom(py::handle object, std::size_t minimum, std::size_t maximum) {
    if (!PyBytes_Check(object.ptr()))
        throw py::value_error(kStateShape);
    std::string bytes = py::bytes(py::reinterpret_borrow<py::bytes>(object));
    // A byte of 128 or more is negative where char is signed and above kColourCount where it is
    // not, so it fails either way.
    const bool colours =
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0 && c <= kColourCount; });
    if (bytes.size() < minimum || bytes.size() > maximum || !colours)
        throw py::value_error(kStateShape);
    return bytes;
}

}  // namespace

py::tuple positionState(const Board& board, const RefillColumns& refill) {
    py::tuple lines(kBoardSize);
    std::string cursors;
    for (int c = 0; c < kBoardSize; ++c) {
        lines[c] = py::bytes(bytesOf(refill[c].sequence.data(), refill[c].sequence.size()));
        cursors += static_cast<char>(refill[c].cursor);
    }
    return py::make_tuple(py::bytes(bytesOf(board.cells().data(), kCellCount)), lines,
                          py::bytes(cursors));
}

Position positionFrom(py::handle state) {
    if (!PyTuple_Check(state.ptr()) || py::len(state) != 3)
        throw py::value_error(kStateShape);
    const py::tuple parts = py::reinterpret_borrow<py::tuple>(state);
    const std::string cells = coloursFrom(parts[0], kCellCount, kCellCount);
    Board board;
    // Cells run row after row: cell 10 is row 1, column 2.
    for (int cell = 0; cell < kCellCount; ++cell)
        board.set(cell / kBoardSize, cell % kBoardSize, static_cast<Colour>(cells[cell]));
    // Stepping relies on a board without triples between moves: it plays a move only when the
    // exchange makes one.
    if (hasTriple(board))
        throw py::value_error("the board holds a triple");
    // Both lengths must be known before the loop below indexes lines and cursors by column.
    if (!PyTuple_Check(parts[1].ptr()) || py::len(parts[1]) != kBoardSize ||
        !PyBytes_Check(parts[2].ptr()) || py::len(parts[2]) != kBoardSize)
        throw py::value_error(kStateShape);
    const py::tuple lines = py::reinterpret_borrow<py::tuple>(parts[1]);
    const std::string cursors = py::bytes(py::reinterpret_borrow<py::bytes>(parts[2]));
    RefillColumns refill;
    for (int c = 0; c < kBoardSize; ++c) {
        // A line has at most 256 colours, so a cursor of one byte can reach its last one.
        const std::string line = coloursFrom(lines[c], kBoardSize, kDealtColourCount);
        refill[c].sequence.assign(line.begin(), line.end());
        refill[c].cursor = static_cast<std::uint8_t>(cursors[c]);
        // The cursor is an index into the line: with 8 colours, 7 is the last one accepted and 8
        // is refused.
        if (refill[c].cursor >= line.size())
            throw py::value_error("a refill cursor lies past its line's end");
    }
    return Position(board, std::move(refill));
}

}  // namespace glimmo::python
