#pragma once

// Names that come back from the sandbox are shown on the host's terminal and
// land in its directory: only those a person can read pass, and one that does
// not is shown with its unreadable bytes escaped.

#include <string>
#include <string_view>

namespace glimmo::sandbox {

// Whether `name` is valid UTF-8 without control bytes (below 0x20, or 0x7F).
bool isReadableName(std::string_view name);

// `name` with every control byte, and every byte that is no part of valid
// UTF-8, written as \xHH (two upper-case hexadecimal digits).
std::string escapedName(std::string_view name);

}  // namespace glimmo::sandbox
