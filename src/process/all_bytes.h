#pragma once

// Whole writes and reads on a descriptor.

#include <string>
#include <string_view>

namespace glimmo::process {

// Writes every byte, retrying across interruptions and short writes; false
// at an error.
bool writeAll(int descriptor, std::string_view bytes);

// Appends everything up to the end of input to `into`, retrying across
// interruptions; false at an error (what came before it stays in `into`).
bool readAll(int descriptor, std::string& into);

}  // namespace glimmo::process
