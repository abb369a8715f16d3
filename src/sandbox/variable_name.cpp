/*
 * Accepts a name of ASCII letters, digits and underscores that does not start with a digit: "A_1"
 * passes, "1A" and "" fail.
 */
#include <algorithm>

#include "sandbox/sandbox.h"

namespace glimmo::sandbox {

bool isVariableName(std::string_view name) {
    const auto isWordByte = [](char c) {
        return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               (c >= '0' && c <= '9');
    };
    return !name.empty() && !(name[0] >= '0' && name[0] <= '9') &&
           std::all_of(name.begin(), name.end(), isWordByte);
}

}  // namespace glimmo::sandbox
