#pragma once

// Records split into lines and put together again, for tests that change one
// line of a record the judge wrote; and the game files the tests play.

#include <cstddef>
#include <string>
#include <vector>

namespace glimmo::test_support {

inline const std::string kE2eGames = std::string(GLIMMO_SOURCE_DIR) + "/tests/e2e/games/";
inline const std::string kExampleGames = std::string(GLIMMO_SOURCE_DIR) + "/examples/games/";

// Each line with its LF; a last line without one as it is.
inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

inline std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
    }
    return text;
}

}  // namespace glimmo::test_support
