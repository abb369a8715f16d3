/*
 * Checks the two helpers that turn the judge's command line into values: one reads the move count,
 * the other rebuilds the player's command as a single string. The move counts are a table of texts
 * and expected results, where nullopt stands for a text that cannot be converted. The command
 * cases go through join, which passes a vector on as the pointer and count that joinPlayerCommand
 * takes.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace glimmo {
namespace {

struct MoveCountCase {
    const char* text;
    std::optional<std::int32_t> expected;
};

class MoveCountTest : public ::testing::TestWithParam<MoveCountCase> {};

TEST_P(MoveCountTest, ConvertsLikeDecimalStoi) {
    EXPECT_EQ(convertMoveCount(GetParam().text), GetParam().expected)
        << "text: '" << GetParam().text << "'";
}

// Conversion skips leading white space, takes one sign and stops at the first character that is
// not a decimal digit, so "7abc" gives 7 and "0x10" gives 0. The int32 limits convert, while one
// step beyond either gives nullopt. The lowest value is written as a subtraction because the
// literal 2147483648 does not fit in a 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, MoveCountTest,
    ::testing::Values(MoveCountCase{"7", 7}, MoveCountCase{"7abc", 7}, MoveCountCase{" 7", 7},
                      MoveCountCase{"\t\n 7", 7}, MoveCountCase{"+7", 7}, MoveCountCase{"-5", -5},
                      MoveCountCase{"0", 0}, MoveCountCase{"007", 7}, MoveCountCase{"0x10", 0},
                      MoveCountCase{"2147483647", 2147483647},
                      MoveCountCase{"-2147483648", -2147483647 - 1},
                      MoveCountCase{"abc", std::nullopt}, MoveCountCase{"", std::nullopt},
                      MoveCountCase{" ", std::nullopt}, MoveCountCase{"+", std::nullopt},
                      MoveCountCase{"- 7", std::nullopt}, MoveCountCase{"2147483648", std::nullopt},
                      MoveCountCase{"-2147483649", std::nullopt},
                      MoveCountCase{"99999999999999999999", std::nullopt}));

std::string join(const std::vector<const char*>& arguments) {
    return joinPlayerCommand(arguments.data(), static_cast<int>(arguments.size()));
}

TEST(PlayerCommandTest, OneArgumentIsTheWholeCommand) {
    EXPECT_EQ(join({"./player --fast"}), "./player --fast");
}

TEST(PlayerCommandTest, ArgumentsAreJoinedBySingleSpacesUnquoted) {
    EXPECT_EQ(join({"python3", "my player.py", "'x'"}), "python3 my player.py 'x'");
}

TEST(PlayerCommandTest, EmptyArgumentStillAddsItsSpace) {
    EXPECT_EQ(join({"a", "", "b"}), "a  b");
    EXPECT_EQ(join({"a", ""}), "a ");
    EXPECT_EQ(join({"", "b"}), " b");
}

}  // namespace
}  // namespace glimmo
