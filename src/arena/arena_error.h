#pragma once

#include <stdexcept>
#include <string>

namespace glimmo::arena {

// A problem the user can mend (a bad option, a missing game file, a directory of
// another arena, a results file that cannot be read): its message is shown as is.
class ArenaError : public std::runtime_error {
public:
    explicit ArenaError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace glimmo::arena
