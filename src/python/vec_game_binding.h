#pragma once

// The class glimmo.VecGame: many games stepped together (python/vec_game_core.h).

#include <pybind11/pybind11.h>

namespace glimmo::python {

void bindVecGame(pybind11::module_& module);

}  // namespace glimmo::python
