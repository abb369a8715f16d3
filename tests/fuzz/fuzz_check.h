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

}  // namespace glimmo::fuzz

// Fails with the message `what` unless `ok`. The message is made only when the
// check fails: made for every input (with printable() above all), it cost the
// targets more than the code under test, and its instrumented loops showed the
// fuzzer coverage that was only the harness's own.
#define GLIMMO_FUZZ_CHECK(ok, what)     \
    do {                                \
        if (!(ok)) {                    \
            ::glimmo::fuzz::fail(what); \
        }                               \
    } while (false)

namespace glimmo::fuzz {

inline void checkMessage(const std::string& expected, const std::string& actual) {
    if (expected != actual) {
        fail("expected message \"" + printable(expected) + "\", got \"" + printable(actual) + "\"");
    }
}

}  // namespace glimmo::fuzz
