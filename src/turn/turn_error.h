#pragma once

#include <stdexcept>

namespace glimmo::turn {

// A turn that cannot be run again: a record refused by its audit, a turn the
// record does not hold, a working directory that cannot be used. The message
// is one line that says why.
class TurnError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace glimmo::turn
