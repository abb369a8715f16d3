/*
 * Exposes a rules Position to Python as the class Game. Arguments are checked and converted on the
 * way in, the Position does the work, and results go back as new Python objects that share nothing
 * with the game. Of the bound methods, only play takes the game as changeable; copying uses the
 * Position's copy constructor, and pickling goes through positionState and positionFrom.
 */
#include "python/game_binding.h"

#include <pybind11/stl/filesystem.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "driver/runtime_exception.h"
#include "files/game_description.h"
#include "gen/game_generator.h"
#include "python/conversions.h"
#include "python/position_state.h"
#include "rules/position.h"

namespace glimmo::python {
namespace {

Position generateGame(py::handle seed, py::handle refillLength) {
    // Both arguments are converted before the generator is built, so a bad one raises its own
    // error and nothing is generated.
    gen::GameGenerator generator(seedFrom(seed), refillLengthFrom(refillLength));
    gen::GeneratedGame game = generator.next();
    return Position(game.board, std::move(game.refill));
}

Position loadGame(const std::filesystem::path& path) {
    Board board;
    RefillColumns refill;
    try {
        loadGameDescription(path.string(), board, refill);
    } catch (const RuntimeException& error) {
        // pybind11 turns this into Python's ValueError with the loader's message; the Position is
        // built only after a load that did not throw.
        throw py::value_error(error.what());
    }
    return Position(board, std::move(refill));
}

py::object playMove(Position& game, py::handle moveObject, bool withWaves,
                    py::handle endlessCascadeError) {
    // Converted before the game is touched, so a malformed move raises TypeError or ValueError
    // with the game unchanged.
    const Move move = moveFrom(moveObject);
    try {
        if (!withWaves)
            return py::int_(game.play(move));
        std::vector<PlayedWave> waves;
        const std::int32_t points = game.play(move, &waves);
        py::list waveList;
        // Each wave's board becomes an array of its own, so the caller may change one without
        // touching the game or the other waves.
        for (const PlayedWave& wave : waves)
            waveList.append(py::make_tuple(boardArray(wave.board), wave.points));
        return py::make_tuple(points, waveList);
    } catch (const RuntimeException& error) {
        // Makes the given exception type the pending Python error; error_already_set then takes it
        // over and carries it through pybind11 to the caller.
        PyErr_SetString(endlessCascadeError.ptr(), error.what());
        throw py::error_already_set();
    }
}

py::list validMoveList(const Position& game) {
    py::list moves;
    for (const Move& move : game.validMoves())
        moves.append(moveTuple(move));
    return moves;
}

py::tuple refillCursors(const Position& game) {
    py::list cursors;
    // The values are copied, so the tuple is a snapshot that later moves do not change.
    for (const RefillColumn& column : game.refill())
        cursors.append(column.cursor);
    return py::tuple(cursors);
}

bool sameGame(const Position& a, const Position& b) {
    if (a.board() != b.board())
        return false;
    // Equal boards are not enough: with other colours to come, or other cursors, the same move
    // could play out differently.
    for (int c = 0; c < kBoardSize; ++c) {
        if (a.refill()[c].sequence != b.refill()[c].sequence ||
            a.refill()[c].cursor != b.refill()[c].cursor)
            return false;
    }
    return true;
}

std::string gameRepr(const Position& game) {
    std::string rows;
    for (int r = 0; r < kBoardSize; ++r) {
        rows += r == 0 ? "" : " ";
        // A colour becomes one digit, '0' + 3 giving '3', which works while colours stay below 10.
        // Rows are separated by a space.
        for (int c = 0; c < kBoardSize; ++c)
            rows += static_cast<char>('0' + game.board().at(r, c));
    }
    return "<glimmo.Game " + rows + ">";
}

}  // namespace

// The handle owns no reference, yet play's lambda keeps a copy of it, so the caller must keep the
// exception type alive for as long as Game can be used.
void bindGame(py::module_& module, py::handle endlessCascadeError) {
    py::class_<Position>(module, "Game",
                         R"(One game: the 8x8 board and the refill lines with their cursors.

The module knows the rules only: there is no move count (the judge keeps it).
Moves are (column1, row1, column2, row2), numbered from 1 as in vystup.txt.)")
        .def(py::init([](py::handle board, py::handle refill) {
                 // Both conversions finish before a Position exists, so bad input leaves no
                 // half-built game. C++ leaves their order open, so with two bad arguments either
                 // error may be raised.
                 return Position(boardFrom(board), refillFrom(refill));
             }),
             py::arg("board"), py::arg("refill") = py::none(),
             R"(A game from a board (8x8 colours 1 to 6 without a triple) and 8 refill lines
of at least 8 colours each. Without refill lines the columns are refilled with
empty cells (0), which never form a triple: what a player who sees only the
board can work out.)")
        .def_static("load", &loadGame, py::arg("path"),
                    "Loads a game description file as glimmo_judge does; ValueError carries the "
                    "judge's message for a file it refuses.")
        .def_static("generate", &generateGame, py::arg("seed"), py::arg("refill_length") = 256,
                    R"(The first game of `glimmo gen --seed SEED` (refill_length: a length, or a
(minimum, maximum) pair as --refill-length MIN-MAX).)")
        .def(
            "copy", [](const Position& game) { return Position(game); }, "An independent copy.")
        .def("__copy__", [](const Position& game) { return Position(game); })
        .def(
            "__deepcopy__", [](const Position& game, py::handle) { return Position(game); },
            py::arg("memo"))
        .def_property_readonly(
            "board", [](const Position& game) { return boardArray(game.board()); },
            "The board as an 8x8 numpy uint8 array, row 1 first (a copy).")
        .def_property_readonly("refill_cursors", &refillCursors,
                               "For each column, the index of the next refill colour it deals.")
        .def("valid_moves", &validMoveList,
             "Every exchange of neighbours that scores, rows top to bottom, columns left to right, "
             "at each cell first the one below, then the one to the right.")
        .def("has_valid_move", &Position::hasValidMove,
             "Whether some exchange of neighbours scores.")
        .def(
            "play",
            [endlessCascadeError](Position& game, py::handle move, bool waves) {
                return playMove(game, move, waves, endlessCascadeError);
            },
            py::arg("move"), py::arg("waves") = false,
            R"(Plays the exchange of any two cells exactly as the judge does (cascades, refill
cursors carried on) and returns its points; with waves=True returns
(points, [(board, wave_points), ...]), one entry per scoring wave with the board
after that wave. A move that scores nothing leaves the game unchanged and returns
0: the judge would end the game there. A cascade that does not end within
MAX_WAVES waves raises EndlessCascadeError with the judge's message and leaves
the game unchanged.)")
        .def(
            "__eq__",
            [](const Position& game, py::handle other) -> py::object {
                // NotImplemented lets Python try the other operand and then fall back on identity,
                // so comparing a game with 5 gives False rather than an error.
                if (!py::isinstance<Position>(other))
                    return py::reinterpret_borrow<py::object>(Py_NotImplemented);
                return py::bool_(sameGame(game, other.cast<const Position&>()));
            },
            "Whether both games have the same board, refill lines and cursors.")
        .def(py::pickle(
            [](const Position& game) { return positionState(game.board(), game.refill()); },
            [](const py::tuple& state) { return positionFrom(state); }))
        .def("__repr__", &gameRepr);
}

}  // namespace glimmo::python
