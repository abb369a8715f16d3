#pragma once

// Helpers shared by the fuzz targets: a failed check prints what was expected and
// what came out, then aborts, so that libFuzzer keeps the input as a crash.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace glimmo::fuzz {

// Shows a message with its control bytes escaped, since the game description
// messages splice in the refused byte as it is (CR, NUL, 0x80 and above).
inline std::string printable(const std::string& text) {
    std::string out;
    for (unsigned char ch : text) {
        if (ch >= 0x20 && ch < 0x7f && ch != '\\') {
            out += static_cast<char>(ch);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", ch);
            out += buf;
        }
    }
    return out;
}

[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "FUZZ CHECK FAILED: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

inline void check(bool ok, const std::string& what) {
    if (!ok) {
        fail(what);
    }
}

inline void checkMessage(const std::string& expected, const std::string& actual) {
    if (expected != actual) {
        fail("expected message \"" + printable(expected) + "\", got \"" + printable(actual) + "\"");
    }
}

}  // namespace glimmo::fuzz
