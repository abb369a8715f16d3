/*
 * Offers the player's file functions to Python and turns their C++ failures into Python's
 * exceptions. Bad content becomes ValueError with the reader's message, and a file that cannot be
 * opened or written becomes OSError.
 */
#include "python/player_files_binding.h"

#include <pybind11/stl/filesystem.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "files/file_names.h"
#include "python/conversions.h"
#include "python/player_files.h"

namespace glimmo::python {
namespace {

// OSError with the failure's errno and the file's name, as Python's own open() raises.
[[noreturn]] void raiseOSError(const std::system_error& error, const std::filesystem::path& path) {
    // Python builds the exception from the global errno, which other calls may have changed since
    // the failure, so it is set again from the saved code. ENOENT, for example, then raises
    // FileNotFoundError.
    errno = error.code().value();
    PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.string().c_str());
    throw py::error_already_set();
}

py::tuple readPlayerInputFile(const std::filesystem::path& path) {
    try {
        const PlayerInput input = readPlayerInput(path.string());
        return py::make_tuple(input.movesLeft, boardArray(input.board));
    } catch (const std::invalid_argument& error) {
        throw py::value_error(error.what());
    } catch (const std::system_error& error) {
        raiseOSError(error, path);
    }
}

void writePlayerMoveFile(py::handle move, const std::filesystem::path& path) {
    // The move is converted before the file is opened, since opening empties it: a move refused
    // here leaves an existing file as it was.
    const Move checked = moveFrom(move);
    try {
        writePlayerMove(checked, path.string());
    } catch (const std::system_error& error) {
        raiseOSError(error, path);
    }
}

}  // namespace

void bindPlayerFiles(py::module_& module) {
    module.def(
        "read_player_input", &readPlayerInputFile, py::arg("path") = kPlayerInputName,
        "What the judge shows the player: (moves_left, board), the board an 8x8 uint8 array.");
    module.def("write_player_move", &writePlayerMoveFile, py::arg("move"),
               py::arg("path") = kPlayerOutputName,
               "Writes the move (column1, row1, column2, row2) as the line vystup.txt holds.");
}

}  // namespace glimmo::python
