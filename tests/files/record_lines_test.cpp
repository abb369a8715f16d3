// A record line as a message shows it. The lines' bytes themselves are pinned
// by the game record's tests, which write them through the judge's record.

#include "files/record_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace glimmo {
namespace {

TEST(ShownLine, EscapesWhatIsNotPrintable) {
    EXPECT_EQ(shownLine("Pocet 'bodu'"), "Pocet 'bodu'");
    EXPECT_EQ(shownLine("a\\b\r\n\t"), "a\\\\b\\r\\n\\t");
    EXPECT_EQ(shownLine(std::string("\0\x7f\xff", 3)), "\\x00\\x7f\\xff");
    EXPECT_EQ(shownLine(std::string(100, 'x')), std::string(100, 'x'));
    EXPECT_EQ(shownLine(std::string(101, 'x')), std::string(100, 'x') + "...");
}

}  // namespace
}  // namespace glimmo
