// The Python module `glimmo`: the game's rules, the game file loader and the
// game generator, exactly as the judge and `glimmo gen` use them.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "driver/runtime_exception.h"
#include "files/game_description.h"
#include "gen/game_generator.h"
#include "python/game_core.h"
#include "python/player_files.h"
#include "python/vec_game.h"
#include "rules/resolve.h"

namespace py = pybind11;

namespace glimmo::python {
namespace {

using BoardArray = py::array_t<std::uint8_t>;

const char* const kMoveShape =
    "a move is a sequence of four whole numbers: column1, row1, column2, row2";

BoardArray boardArray(const Board& board) {
    BoardArray array({kBoardSize, kBoardSize});
    copyBoard(board, array.mutable_data());
    return array;
}

std::uint8_t moveNumber(PyObject* item) {
    const long value = PyLong_AsLong(item);
    if (value == -1 && PyErr_Occurred()) {
        PyErr_Clear();
        throw py::type_error(kMoveShape);
    }
    if (value < 1 || value > kBoardSize)
        throw py::value_error("a move's numbers are 1 to 8 (column1 row1 column2 row2), found " +
                              std::to_string(value));
    return static_cast<std::uint8_t>(value - 1);
}

// (column1, row1, column2, row2), counted from 1, as a 0-based Move.
Move toMove(py::handle object) {
    PyObject* pointer = object.ptr();
    std::uint8_t numbers[4];
    if (PyTuple_Check(pointer) && PyTuple_GET_SIZE(pointer) == 4) {
        for (int i = 0; i < 4; ++i)
            numbers[i] = moveNumber(PyTuple_GET_ITEM(pointer, i));
    } else {
        if (!PySequence_Check(pointer) || PyUnicode_Check(pointer) || PyBytes_Check(pointer))
            throw py::type_error(kMoveShape);
        const py::sequence sequence = py::reinterpret_borrow<py::sequence>(object);
        if (sequence.size() != 4)
            throw py::value_error(kMoveShape);
        for (int i = 0; i < 4; ++i)
            numbers[i] = moveNumber(py::object(sequence[i]).ptr());
    }
    return Move{numbers[0], numbers[1], numbers[2], numbers[3]};
}

py::tuple moveTuple(const Move& move) {
    return py::make_tuple(move.column1 + 1, move.row1 + 1, move.column2 + 1, move.row2 + 1);
}

// An integer array of the given shape (-1: any length) with values from low to high.
py::array_t<std::int64_t> integerArray(py::handle object, const std::string& what,
                                       std::vector<py::ssize_t> shape, std::int64_t low,
                                       std::int64_t high) {
    const py::array array = py::array::ensure(object);
    if (!array)
        throw py::type_error(what + " must be an array of whole numbers");
    const char kind = array.dtype().kind();
    if (kind != 'i' && kind != 'u' && kind != 'b')
        throw py::type_error(what + " must hold whole numbers, not " +
                             std::string(py::str(array.dtype())));
    bool shapeMatches = array.ndim() == static_cast<py::ssize_t>(shape.size());
    for (std::size_t d = 0; shapeMatches && d < shape.size(); ++d)
        shapeMatches = shape[d] < 0 || array.shape(static_cast<py::ssize_t>(d)) == shape[d];
    if (!shapeMatches) {
        std::string expected;
        for (const py::ssize_t size : shape)
            expected += (expected.empty() ? "" : " x ") + (size < 0 ? "n" : std::to_string(size));
        throw py::value_error(what + " must have the shape " + expected);
    }
    auto values =
        py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>::ensure(array);
    const std::int64_t* data = values.data();
    for (py::ssize_t i = 0; i < values.size(); ++i) {
        if (data[i] < low || data[i] > high)
            throw py::value_error(what + " must hold numbers from " + std::to_string(low) + " to " +
                                  std::to_string(high) + ", found " + std::to_string(data[i]));
    }
    return values;
}

Board boardFrom(py::handle object) {
    const auto values =
        integerArray(object, "the board", {kBoardSize, kBoardSize}, 1, kColourCount);
    Board board;
    for (int cell = 0; cell < kCellCount; ++cell)
        board.set(cell / kBoardSize, cell % kBoardSize, static_cast<Colour>(values.data()[cell]));
    if (hasTriple(board))
        throw py::value_error("the board holds a triple");
    return board;
}

// The refill lines a player cannot see, as empty cells that never form a triple.
RefillColumns emptyRefill() {
    RefillColumns refill;
    for (RefillColumn& column : refill)
        column.sequence.assign(kBoardSize, 0);
    return refill;
}

RefillColumns refillFrom(py::handle object) {
    if (object.is_none())
        return emptyRefill();
    if (!PySequence_Check(object.ptr()) || py::len(object) != kBoardSize)
        throw py::value_error("the refill must be 8 sequences of colours, one per column");
    const py::sequence lines = py::reinterpret_borrow<py::sequence>(object);
    RefillColumns refill;
    for (int c = 0; c < kBoardSize; ++c) {
        const auto values = integerArray(
            py::object(lines[c]), "refill line " + std::to_string(c + 1), {-1}, 1, kColourCount);
        if (values.size() < kBoardSize)
            throw py::value_error("refill line " + std::to_string(c + 1) +
                                  " must hold at least 8 colours");
        refill[c].sequence.assign(values.data(), values.data() + values.size());
    }
    return refill;
}

std::uint64_t seedFrom(py::handle object) {
    if (!PyLong_Check(object.ptr()))
        throw py::type_error("a seed is a whole number from 0 to 2**64 - 1");
    const unsigned long long seed = PyLong_AsUnsignedLongLong(object.ptr());
    if (PyErr_Occurred()) {
        PyErr_Clear();
        throw py::value_error("a seed is a whole number from 0 to 2**64 - 1");
    }
    return seed;
}

// 256, or (minimum, maximum) for a length drawn per line as `glimmo gen` does.
gen::RefillLength refillLengthFrom(py::handle object) {
    gen::RefillLength length;
    auto number = [](py::handle item) -> std::uint32_t {
        if (!PyLong_Check(item.ptr()))
            throw py::type_error("refill_length is a whole number or a (minimum, maximum) pair");
        const long value = PyLong_AsLong(item.ptr());
        if (PyErr_Occurred() || value < 0 || value > static_cast<long>(gen::kMaxRefillLength)) {
            PyErr_Clear();
            return 0;  // refused below
        }
        return static_cast<std::uint32_t>(value);
    };
    if (PyTuple_Check(object.ptr()) && py::len(object) == 2) {
        const py::tuple pair = py::reinterpret_borrow<py::tuple>(object);
        length.minimum = number(pair[0]);
        length.maximum = number(pair[1]);
    } else {
        length.minimum = length.maximum = number(object);
    }
    if (length.minimum < gen::kMinRefillLength || length.maximum > gen::kMaxRefillLength ||
        length.minimum > length.maximum)
        throw py::value_error("refill_length must lie between 8 and 1000000 (minimum <= maximum)");
    return length;
}

GameCore generateGame(py::handle seed, py::handle refillLength) {
    gen::GameGenerator generator(seedFrom(seed), refillLengthFrom(refillLength));
    gen::GeneratedGame game = generator.next();
    return GameCore(game.board, std::move(game.refill));
}

GameCore loadGame(const std::filesystem::path& path) {
    Board board;
    RefillColumns refill;
    try {
        loadGameDescription(path.string(), board, refill);
    } catch (const RuntimeException& error) {
        throw py::value_error(error.what());
    }
    return GameCore(board, std::move(refill));
}

py::object playMove(GameCore& game, py::handle moveObject, bool withWaves,
                    py::handle endlessCascadeError) {
    const Move move = toMove(moveObject);
    try {
        if (!withWaves)
            return py::int_(game.play(move));
        std::vector<Wave> waves;
        const std::int32_t points = game.play(move, &waves);
        py::list waveList;
        for (const Wave& wave : waves)
            waveList.append(py::make_tuple(boardArray(wave.board), wave.points));
        return py::make_tuple(points, waveList);
    } catch (const RuntimeException& error) {
        PyErr_SetString(endlessCascadeError.ptr(), error.what());
        throw py::error_already_set();
    }
}

py::list validMoveList(const GameCore& game) {
    py::list moves;
    for (const Move& move : game.validMoves())
        moves.append(moveTuple(move));
    return moves;
}

py::array_t<std::uint8_t> neighbourExchangeArray() {
    py::array_t<std::uint8_t> array({kNeighbourExchangeCount, 4});
    std::uint8_t* data = array.mutable_data();
    for (const Move& move : neighbourExchanges()) {
        *data++ = static_cast<std::uint8_t>(move.column1 + 1);
        *data++ = static_cast<std::uint8_t>(move.row1 + 1);
        *data++ = static_cast<std::uint8_t>(move.column2 + 1);
        *data++ = static_cast<std::uint8_t>(move.row2 + 1);
    }
    return array;
}

// ---- VecGame -----------------------------------------------------------------

class VecGame {
public:
    VecGame(py::ssize_t count, py::handle seed, py::handle refillLength, py::handle maxSteps)
        : core_(checkedCount(count), seedFrom(seed), refillLengthFrom(refillLength),
                maxStepsFrom(maxSteps)) {}

    py::ssize_t size() const { return static_cast<py::ssize_t>(core_.size()); }

    py::tuple reset(py::handle seed) {
        std::optional<std::uint64_t> newSeed;
        if (!seed.is_none())
            newSeed = seedFrom(seed);
        py::array_t<std::uint8_t> boards = boardsArray();
        const std::lock_guard<std::mutex> lock(mutex_);
        core_.reset(newSeed, boards.mutable_data());
        return py::make_tuple(boards, py::dict());
    }

    py::tuple step(py::handle actions) {
        const auto values = integerArray(actions, "actions", {size(), 4}, 1, kBoardSize);
        std::vector<Move> moves(core_.size());
        const std::int64_t* data = values.data();
        for (Move& move : moves) {
            move = Move{
                static_cast<std::uint8_t>(data[0] - 1), static_cast<std::uint8_t>(data[1] - 1),
                static_cast<std::uint8_t>(data[2] - 1), static_cast<std::uint8_t>(data[3] - 1)};
            data += 4;
        }
        const auto n = size();
        py::array_t<std::uint8_t> boards = boardsArray();
        py::array_t<double> rewards(n);
        py::array_t<bool> terminated(n);
        py::array_t<bool> truncated(n);
        py::array_t<std::uint8_t> finalBoards = boardsArray();
        py::array_t<bool> finished(n);
        py::array_t<bool> endless(n);
        std::memset(finalBoards.mutable_data(), 0, static_cast<std::size_t>(finalBoards.nbytes()));
        const StepOutput out{boards.mutable_data(),      rewards.mutable_data(),
                             terminated.mutable_data(),  truncated.mutable_data(),
                             finalBoards.mutable_data(), finished.mutable_data(),
                             endless.mutable_data()};
        {
            py::gil_scoped_release release;
            const std::lock_guard<std::mutex> lock(mutex_);
            core_.step(moves, out);
        }
        py::dict info;
        info["final_observation"] = finalBoards;
        info["_final_observation"] = finished;
        info["endless_cascade"] = endless;
        return py::make_tuple(boards, rewards, terminated, truncated, info);
    }

    py::array_t<std::uint8_t> observations() {
        py::array_t<std::uint8_t> boards = boardsArray();
        const std::lock_guard<std::mutex> lock(mutex_);
        core_.writeBoards(boards.mutable_data());
        return boards;
    }

    py::array_t<bool> validMoveMask() {
        py::array_t<bool> mask({size(), static_cast<py::ssize_t>(kNeighbourExchangeCount)});
        bool* data = mask.mutable_data();
        {
            py::gil_scoped_release release;
            const std::lock_guard<std::mutex> lock(mutex_);
            core_.writeValidMoveMask(data);
        }
        return mask;
    }

private:
    static std::size_t checkedCount(py::ssize_t count) {
        if (count < 1)
            throw py::value_error("a VecGame needs at least one game");
        return static_cast<std::size_t>(count);
    }
    static std::uint64_t maxStepsFrom(py::handle object) {
        if (object.is_none())
            return 0;
        const std::uint64_t steps = seedFrom(object);
        if (steps == 0)
            throw py::value_error("max_steps must be at least 1 (or None)");
        return steps;
    }
    py::array_t<std::uint8_t> boardsArray() const {
        return py::array_t<std::uint8_t>(
            {size(), py::ssize_t{kBoardSize}, py::ssize_t{kBoardSize}});
    }

    VecGameCore core_;
    // A step runs without the interpreter lock: another thread's call on the
    // same VecGame waits for it here.
    std::mutex mutex_;
};

}  // namespace
}  // namespace glimmo::python

PYBIND11_MODULE(glimmo, m) {
    using namespace glimmo::python;
    using glimmo::python::GameCore;
    m.doc() =
        "The glimmo game's rules for player programs: load or generate a game, list its scoring "
        "exchanges and play moves exactly as glimmo_judge does, and step many games at once.";

    static py::exception<std::runtime_error> endlessCascadeError(m, "EndlessCascadeError",
                                                                 PyExc_RuntimeError);
    endlessCascadeError.doc() =
        "A move whose cascade does not end within the judge's bound of 1000000 waves; the "
        "message is the judge's.";

    m.attr("NEIGHBOUR_EXCHANGES") = neighbourExchangeArray();
    m.attr("MAX_WAVES") = glimmo::kMaxWaves;

    py::class_<GameCore>(m, "Game",
                         R"(One game: the 8x8 board and the refill lines with their cursors.

The module knows the rules only: there is no move count (the judge keeps it).
Moves are (column1, row1, column2, row2), numbered from 1 as in vystup.txt.)")
        .def(py::init([](py::handle board, py::handle refill) {
                 return GameCore(boardFrom(board), refillFrom(refill));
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
            "copy", [](const GameCore& game) { return GameCore(game); }, "An independent copy.")
        .def("__copy__", [](const GameCore& game) { return GameCore(game); })
        .def(
            "__deepcopy__", [](const GameCore& game, py::handle) { return GameCore(game); },
            py::arg("memo"))
        .def_property_readonly(
            "board", [](const GameCore& game) { return boardArray(game.board()); },
            "The board as an 8x8 numpy uint8 array, row 1 first (a copy).")
        .def_property_readonly(
            "refill_cursors",
            [](const GameCore& game) {
                py::list cursors;
                for (const glimmo::RefillColumn& column : game.refill())
                    cursors.append(column.cursor);
                return py::tuple(cursors);
            },
            "For each column, the index of the next refill colour it deals.")
        .def("valid_moves", &validMoveList,
             "Every exchange of neighbours that scores, rows top to bottom, columns left to right, "
             "at each cell first the one below, then the one to the right.")
        .def("has_valid_move", &GameCore::hasValidMove,
             "Whether some exchange of neighbours scores.")
        .def(
            "play",
            [](GameCore& game, py::handle move, bool waves) {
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
        .def("__repr__", [](const GameCore& game) {
            std::string rows;
            for (int r = 0; r < glimmo::kBoardSize; ++r) {
                rows += r == 0 ? "" : " ";
                for (int c = 0; c < glimmo::kBoardSize; ++c)
                    rows += static_cast<char>('0' + game.board().at(r, c));
            }
            return "<glimmo.Game " + rows + ">";
        });

    py::class_<VecGame>(
        m, "VecGame",
        R"(n games stepped together, with the conventions of Gymnasium's vector environments.

Games come from one stream of generated games (the games of
`glimmo gen --seed SEED --count ...` in order): game i starts with game i+1 of the
stream, and a finished game restarts at once with the next game of the stream
(same-step autoreset: the returned observation is the new game's first board, and
info["final_observation"][i] the last board of the finished game, where
info["_final_observation"][i] is True).)")
        .def(py::init(
                 [](py::ssize_t n, py::handle seed, py::handle refillLength, py::handle maxSteps) {
                     return std::make_unique<VecGame>(n, seed, refillLength, maxSteps);
                 }),
             py::arg("n"), py::arg("seed"), py::arg("refill_length") = 256,
             py::arg("max_steps") = py::none(),
             "max_steps: the move cap after which a game is truncated (None: no cap).")
        .def_property_readonly("num_envs", &VecGame::size)
        .def("__len__", &VecGame::size)
        .def("reset", &VecGame::reset, py::arg("seed") = py::none(),
             "Restarts every game with the next games of the stream (of a new stream when a seed "
             "is given); returns (observations, info): n x 8 x 8 uint8 boards and a dict.")
        .def("step", &VecGame::step, py::arg("actions"),
             R"(Plays one exchange per game (actions: n x 4 whole numbers, column1 row1 column2
row2 from 1) without the interpreter lock; returns (observations, rewards,
terminated, truncated, info). rewards: the points (float64). terminated: no
valid move is left, or the move scored nothing (the game is then unchanged, as
the judge would end it), or its cascade was endless (info["endless_cascade"]).
truncated: the max_steps-th move was played.)")
        .def("observations", &VecGame::observations, "The current boards, n x 8 x 8 uint8.")
        .def("valid_move_mask", &VecGame::validMoveMask,
             "n x 112 bools: whether exchange NEIGHBOUR_EXCHANGES[j] scores in game i.");

    m.def(
        "read_player_input",
        [](const std::filesystem::path& path) {
            try {
                const PlayerInput input = readPlayerInput(path.string());
                return py::make_tuple(input.movesLeft, boardArray(input.board));
            } catch (const std::invalid_argument& error) {
                throw py::value_error(error.what());
            } catch (const std::system_error& error) {
                errno = error.code().value();
                PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.string().c_str());
                throw py::error_already_set();
            }
        },
        py::arg("path") = "vstup.txt",
        "What the judge shows the player: (moves_left, board), the board an 8x8 uint8 array.");
    m.def(
        "write_player_move",
        [](py::handle move, const std::filesystem::path& path) {
            const glimmo::Move checked = toMove(move);
            try {
                writePlayerMove(checked, path.string());
            } catch (const std::system_error& error) {
                errno = error.code().value();
                PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.string().c_str());
                throw py::error_already_set();
            }
        },
        py::arg("move"), py::arg("path") = "vystup.txt",
        "Writes the move (column1, row1, column2, row2) as the line vystup.txt holds.");
}
