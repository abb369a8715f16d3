#pragma once

// The class glimmo.Game: one game position of the rules (rules/position.h).

#include <pybind11/pybind11.h>

namespace glimmo::python {

// Adds Game to the module; its play raises endlessCascadeError for an endless cascade.
void bindGame(pybind11::module_& module, pybind11::handle endlessCascadeError);

}  // namespace glimmo::python
