#pragma once

#include <stdexcept>
#include <string>

namespace glimmo {

// The one exception type of the judge: every failure that ends a game is thrown
// as this, carrying its complete, ready-to-print message.
class RuntimeException : public std::runtime_error {
public:
    explicit RuntimeException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace glimmo
