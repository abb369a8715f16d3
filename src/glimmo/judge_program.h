#pragma once

// The judge an arena runs, and how many games it runs at once by default.

#include <string>

namespace glimmo::cli {

// The cores this process may run on (under Slurm: the ones allotted).
int usableCores();

// --judge, else glimmo_judge beside this program, else on PATH; absolute.
// Throws arena::ArenaError when there is none.
std::string findJudge(const std::string& given);

}  // namespace glimmo::cli
