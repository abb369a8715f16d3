// The extension glimmo._glimmo of the Python package glimmo: the game's rules,
// the game file loader and the game generator, exactly as the judge and
// `glimmo gen` use them. Each class and group of functions is bound in its own
// file; this one puts them together. The package (src/python/glimmo/) adds the
// conventions of reinforcement-learning environments in Python.

#include <pybind11/pybind11.h>

#include <stdexcept>

#include "python/conversions.h"
#include "python/game_binding.h"
#include "python/player_files_binding.h"
#include "python/vec_game_binding.h"
#include "rules/resolve.h"

PYBIND11_MODULE(_glimmo, m) {
    namespace py = pybind11;
    using namespace glimmo::python;
    m.doc() =
        "The compiled part of the package glimmo: games, their rules and many games stepped "
        "together.";

    static py::exception<std::runtime_error> endlessCascadeError(m, "EndlessCascadeError",
                                                                 PyExc_RuntimeError);
    endlessCascadeError.doc() =
        "A move whose cascade does not end within the judge's bound of 1000000 waves; the "
        "message is the judge's.";

    m.attr("NEIGHBOUR_EXCHANGES") = neighbourExchangeArray();
    m.attr("MAX_WAVES") = glimmo::kMaxWaves;

    bindGame(m, endlessCascadeError);
    bindVecGame(m);
    bindPlayerFiles(m);
}
