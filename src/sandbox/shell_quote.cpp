/*
 * Turns a text into one shell word, leaving it bare when no character in it needs quoting.
 */
#include "sandbox/shell_quote.h"

#include <algorithm>

namespace glimmo::sandbox {

std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        // Nothing can be escaped inside single quotes, so they are closed and reopened around it:
        // it's becomes 'it'\''s'.
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

bool isPlainWord(std::string_view text) {
    const auto plain = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("_-./+,:=@%").find(c) != std::string_view::npos;
    };
    // all_of is true of an empty range, hence the separate check.
    return !text.empty() && std::all_of(text.begin(), text.end(), plain);
}

std::string shellWord(const std::string& text) {
    return isPlainWord(text) ? text : shellQuote(text);
}

}  // namespace glimmo::sandbox
