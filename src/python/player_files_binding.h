#pragma once

// The functions glimmo.read_player_input and glimmo.write_player_move over the
// player's side of the judge's files (python/player_files.h).

#include <pybind11/pybind11.h>

namespace glimmo::python {

void bindPlayerFiles(pybind11::module_& module);

}  // namespace glimmo::python
