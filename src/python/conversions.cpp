/*
 * Checks what Python callers pass in and turns it into rule values, and turns rule values back
 * into arrays and tuples. Moves given as numbers pass through moveOf, and numbersOf is its
 * inverse; these two hold the shift between counting from 1 and from 0. Array arguments pass
 * through integerArray, which settles element kind, shape and range, so that the narrowing casts
 * after it lose nothing.
 */
#include "python/conversions.h"

#include <algorithm>
#include <array>

#include "rules/exchanges.h"

namespace glimmo::python {
namespace {

const char* const kMoveShape =
    "a move is a sequence of four whole numbers: column1, row1, column2, row2";
const char* const kSeedRange = "a seed is a whole number from 0 to 2**64 - 1";
const char* const kMaxStepsRange = "max_steps is a whole number from 1 to 2**64 - 1, or None";

using MoveNumbers = std::array<std::uint8_t, 4>;  // column1, row1, column2, row2 from 1

// The numbers must already be known to be 1 or more, as a 0 would wrap to 255. The move 1 2 1 3
// becomes column 0, row 1 and column 0, row 2.
Move moveOf(const MoveNumbers& numbers) {
    return Move{
        static_cast<std::uint8_t>(numbers[0] - 1), static_cast<std::uint8_t>(numbers[1] - 1),
        static_cast<std::uint8_t>(numbers[2] - 1), static_cast<std::uint8_t>(numbers[3] - 1)};
}

MoveNumbers numbersOf(const Move& move) {
    return {static_cast<std::uint8_t>(move.column1 + 1), static_cast<std::uint8_t>(move.row1 + 1),
            static_cast<std::uint8_t>(move.column2 + 1), static_cast<std::uint8_t>(move.row2 + 1)};
}

std::uint8_t moveNumber(PyObject* item) {
    const long value = PyLong_AsLong(item);
    // PyLong_AsLong returns -1 for a failure and for a genuine -1, so the pending error decides; a
    // real -1 goes on to the range check and is a ValueError.
    if (value == -1 && PyErr_Occurred()) {
        PyErr_Clear();
        throw py::type_error(kMoveShape);
    }
    if (value < 1 || value > kBoardSize)
        throw py::value_error("a move's numbers are 1 to 8 (column1 row1 column2 row2), found " +
                              std::to_string(value));
    return static_cast<std::uint8_t>(value);
}

// A Python int from 0 to 2**64 - 1; TypeError or ValueError with `message` otherwise.
std::uint64_t wholeNumberFrom(py::handle object, const char* message) {
    if (!PyLong_Check(object.ptr()))
        throw py::type_error(message);
    const unsigned long long value = PyLong_AsUnsignedLongLong(object.ptr());
    // A negative int or one from 2**64 up leaves an OverflowError pending, cleared here because
    // the ValueError takes its place. The largest accepted value equals the function's error
    // result, so the value alone would not tell.
    if (PyErr_Occurred()) {
        PyErr_Clear();
        throw py::value_error(message);
    }
    return value;
}

// The refill lines a player cannot see, as empty cells that never form a triple.
RefillColumns emptyRefill() {
    RefillColumns refill;
    for (RefillColumn& column : refill)
        column.sequence.assign(kBoardSize, 0);
    return refill;
}

}  // namespace

py::array_t<std::uint8_t> boardArray(const Board& board) {
    py::array_t<std::uint8_t> array({kBoardSize, kBoardSize});
    std::copy(board.cells().begin(), board.cells().end(), array.mutable_data());
    return array;
}

Move moveFrom(py::handle object) {
    PyObject* pointer = object.ptr();
    MoveNumbers numbers;
    // A tuple of four is read directly: PyTuple_GET_ITEM only borrows the items, which the tuple
    // keeps alive. A tuple of another length takes the general path and fails there on its size.
    if (PyTuple_Check(pointer) && PyTuple_GET_SIZE(pointer) == 4) {
        for (int i = 0; i < 4; ++i)
            numbers[i] = moveNumber(PyTuple_GET_ITEM(pointer, i));
    } else {
        // Strings and bytes are sequences too, so they are refused explicitly; a four-character
        // one would otherwise pass the size check.
        if (!PySequence_Check(pointer) || PyUnicode_Check(pointer) || PyBytes_Check(pointer))
            throw py::type_error(kMoveShape);
        const py::sequence sequence = py::reinterpret_borrow<py::sequence>(object);
        if (sequence.size() != 4)
            throw py::value_error(kMoveShape);
        // Indexing may create a new item, so the temporary py::object holds it until moveNumber
        // has read it.
        for (int i = 0; i < 4; ++i)
            numbers[i] = moveNumber(py::object(sequence[i]).ptr());
    }
    return moveOf(numbers);
}

py::tuple moveTuple(const Move& move) {
    const MoveNumbers numbers = numbersOf(move);
    return py::make_tuple(numbers[0], numbers[1], numbers[2], numbers[3]);
}

py::array_t<std::uint8_t> neighbourExchangeArray() {
    py::array_t<std::uint8_t> array({kNeighbourExchangeCount, 4});
    std::uint8_t* data = array.mutable_data();
    // `data` advances four bytes per move, so the list must hold exactly as many moves as the
    // array has rows: 7 x 8 vertical and 7 x 8 horizontal pairs, 112 in all.
    for (const Move& move : neighbourExchanges()) {
        const MoveNumbers numbers = numbersOf(move);
        data = std::copy(numbers.begin(), numbers.end(), data);
    }
    return array;
}

py::array_t<std::int64_t> integerArray(py::handle object, const std::string& what,
                                       std::vector<py::ssize_t> shape, std::int64_t low,
                                       std::int64_t high) {
    const py::array array = py::array::ensure(object);
    if (!array)
        throw py::type_error(what + " must be an array of whole numbers");
    // Checked before the cast to int64, which would cut 1.5 to 1 unnoticed. Booleans pass and
    // count as 0 and 1.
    const char kind = array.dtype().kind();
    if (kind != 'i' && kind != 'u' && kind != 'b')
        throw py::type_error(what + " must hold whole numbers, not " +
                             std::string(py::str(array.dtype())));
    // A differing number of dimensions keeps the loop from starting, so shape(d) is not asked for
    // a missing dimension. With {-1}, one dimension of any length matches.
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
    // An unsigned value from 2**63 up has become negative in the cast, which a `low` of 0 or 1
    // still refuses. An empty array passes.
    for (py::ssize_t i = 0; i < values.size(); ++i) {
        if (data[i] < low || data[i] > high)
            throw py::value_error(what + " must hold numbers from " + std::to_string(low) + " to " +
                                  std::to_string(high) + ", found " + std::to_string(data[i]));
    }
    return values;
}

std::vector<Move> movesFrom(py::handle actions, py::ssize_t count) {
    const py::array array = py::array::ensure(actions);
    // One dimension means indices, anything else rows of four. An object that cannot become an
    // array reaches the second integerArray call, which raises the TypeError.
    if (array && array.ndim() == 1) {
        const auto indices =
            integerArray(array, "actions", {count}, 0, kNeighbourExchangeCount - 1);
        std::vector<Move> moves(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < moves.size(); ++i)
            moves[i] = neighbourExchanges()[static_cast<std::size_t>(indices.data()[i])];
        return moves;
    }
    const auto values = integerArray(actions, "actions", {count, 4}, 1, kBoardSize);
    std::vector<Move> moves(static_cast<std::size_t>(count));
    const std::int64_t* data = values.data();
    for (Move& move : moves) {
        move = moveOf({static_cast<std::uint8_t>(data[0]), static_cast<std::uint8_t>(data[1]),
                       static_cast<std::uint8_t>(data[2]), static_cast<std::uint8_t>(data[3])});
        data += 4;
    }
    return moves;
}

Board boardFrom(py::handle object) {
    const auto values =
        integerArray(object, "the board", {kBoardSize, kBoardSize}, 1, kColourCount);
    Board board;
    // The values are in row order: cell 10 is row 10 / 8 = 1, column 10 % 8 = 2, both from 0.
    for (int cell = 0; cell < kCellCount; ++cell)
        board.set(cell / kBoardSize, cell % kBoardSize, static_cast<Colour>(values.data()[cell]));
    if (hasTriple(board))
        throw py::value_error("the board holds a triple");
    return board;
}

RefillColumns refillFrom(py::handle object) {
    if (object.is_none())
        return emptyRefill();
    if (!PySequence_Check(object.ptr()) || py::len(object) != kBoardSize)
        throw py::value_error("the refill must be 8 sequences of colours, one per column");
    const py::sequence lines = py::reinterpret_borrow<py::sequence>(object);
    RefillColumns refill;
    for (int c = 0; c < kBoardSize; ++c) {
        // Lines are converted one at a time because their lengths may differ. The range starts at
        // 1, so a caller cannot pass the 0 that emptyRefill uses.
        const auto values = integerArray(
            py::object(lines[c]), "refill line " + std::to_string(c + 1), {-1}, 1, kColourCount);
        if (values.size() < kBoardSize)
            throw py::value_error("refill line " + std::to_string(c + 1) +
                                  " must hold at least 8 colours");
        refill[c].sequence.assign(values.data(), values.data() + values.size());
    }
    return refill;
}

std::uint64_t seedFrom(py::handle object) { return wholeNumberFrom(object, kSeedRange); }

gen::RefillLength refillLengthFrom(py::handle object) {
    gen::RefillLength length;
    auto number = [](py::handle item) -> std::uint32_t {
        if (!PyLong_Check(item.ptr()))
            throw py::type_error("refill_length is a whole number or a (minimum, maximum) pair");
        const long value = PyLong_AsLong(item.ptr());
        // The 0 returned here fails the final check either way: as minimum it is below
        // kMinRefillLength, as maximum it is below an acceptable minimum. The pair (8, -1) becomes
        // 8 and 0 and is refused.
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

std::uint64_t maxStepsFrom(py::handle object) {
    if (object.is_none())
        return 0;
    const std::uint64_t steps = wholeNumberFrom(object, kMaxStepsRange);
    // 0 is what None is turned into, so an explicit 0 is refused rather than taken as no cap.
    if (steps == 0)
        throw py::value_error(kMaxStepsRange);
    return steps;
}

}  // namespace glimmo::python
