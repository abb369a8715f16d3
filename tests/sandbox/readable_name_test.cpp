/*
 * Fixes which file names count as readable and how the others are spelled. Each byte of a control
 * character or of invalid UTF-8 becomes \x and two upper-case hex digits, and the bytes around it
 * stay as they are.
 */
#include "sandbox/readable_name.h"

#include <gtest/gtest.h>

#include <string>

namespace glimmo::sandbox {
namespace {

TEST(ReadableName, ControlBytesAndInvalidUtf8AreEscaped) {
    const struct {
        std::string name;
        bool readable;
        // The same as the name when it is readable. Escaping goes byte by byte: E6 followed by "a"
        // escapes the lone lead byte and keeps the letter. Some literals are split because a hex
        // escape would otherwise take in the letter after it.
        std::string escaped;
    } cases[] = {
        {"plain.txt", true, "plain.txt"},
        {"sp ace~!", true, "sp ace~!"},
        {"\xc3\xb1"
         "and\xc3\xba",
         true,
         "\xc3\xb1"
         "and\xc3\xba"},  // ñandú
        {"\xe6\x97\xa5\xf0\x9f\x98\x80", true, "\xe6\x97\xa5\xf0\x9f\x98\x80"},
        {"bad\x1b[31m.txt", false, "bad\\x1B[31m.txt"},
        {"two\nlines", false, "two\\x0Alines"},
        {"tab\t", false, "tab\\x09"},
        {"del\x7f", false, "del\\x7F"},
        {"byte\xff.txt", false, "byte\\xFF.txt"},
        {"stray\x80", false, "stray\\x80"},
        {"overlong\xc0\xaf", false, "overlong\\xC0\\xAF"},
        {"overlong\xe0\x80\xaf", false, "overlong\\xE0\\x80\\xAF"},
        {"surrogate\xed\xa0\x80", false, "surrogate\\xED\\xA0\\x80"},
        {"past\xf4\x90\x80\x80", false, "past\\xF4\\x90\\x80\\x80"},
        {"cut\xe6\x97", false, "cut\\xE6\\x97"},
        {"lead\xe6"
         "a",
         false, "lead\\xE6a"},
        {"", true, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isReadableName(c.name), c.readable) << c.escaped;
        EXPECT_EQ(escapedName(c.name), c.escaped);
    }
}

}  // namespace
}  // namespace glimmo::sandbox
