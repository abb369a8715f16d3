#pragma once

// A roster as the TOML reader is given it: in ASCII alone. The reader tells
// whitespace outside ASCII apart by tests that are undefined for many other
// characters (Latin letters with accents among them), so it never sees one:
// each character outside ASCII in a double-quoted string becomes its \u
// escape, a single-quoted string becomes the double-quoted one of the same
// text, one in a comment becomes '?'. Anywhere else TOML allows none, and the
// roster is refused. Lines stay where they were, so the reader's line numbers
// are the file's.

#include <cstddef>
#include <string>
#include <string_view>

namespace glimmo::arena {

struct AsciiRoster {
    std::string text;      // the same TOML in ASCII
    std::size_t line = 0;  // 0, or the line of a character that cannot stand where it does
    std::string problem;   // what is wrong there
};

AsciiRoster asciiRoster(std::string_view text);

}  // namespace glimmo::arena
