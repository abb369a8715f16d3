/*
 * Checks the basic pieces the rules are built on: dealing stones from a refill column, storing and
 * exchanging cells, and finding triples through windows of three cells. The dealing tests build
 * columns with known contents and follow both the stone returned and the cursor left behind. The
 * triple tests go through allWindows, whose completeness has a test of its own, and compare the
 * window count with the answer of hasTriple.
 */
#include "rules/board.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "rules/rules_test_support.h"

namespace glimmo {
namespace {

using test_support::boardFromRows;
using test_support::columnFromDigits;

// A sequence of `length` elements whose element i (0-based) is i + 1, so that
// every dealt value names the 1-based element it came from.
RefillColumn numberedColumn(int length, std::uint8_t cursor) {
    RefillColumn column;
    for (int i = 0; i < length; ++i) {
        column.sequence.push_back(static_cast<Colour>(i + 1));  // wraps past 255: 256 -> 0
    }
    column.cursor = cursor;
    return column;
}

// One run of deals. The cursor is a 0-based index while the elements are named from 1, so a cursor
// of 6 means that element 7 is dealt next.
struct DealCase {
    int length;
    std::uint8_t cursorBefore;
    std::vector<int> dealtElements;  // 1-based
    std::uint8_t cursorAfter;
};

class TakeStoneDeals : public ::testing::TestWithParam<DealCase> {};

// takeStone returns the element at the cursor and then moves the cursor on, back to 0 at the end.
// With length 10 and cursor 6 the eight calls give elements 7 to 10, then 1 to 4, and leave the
// cursor at 4.
TEST_P(TakeStoneDeals, EightCallsDealTheListedElements) {
    const DealCase& deal = GetParam();
    RefillColumn column = numberedColumn(deal.length, deal.cursorBefore);
    for (int element : deal.dealtElements) {
        EXPECT_EQ(takeStone(column), static_cast<Colour>(element)) << "element " << element;
    }
    EXPECT_EQ(column.cursor, deal.cursorAfter);
}

// Lengths around 256 show which limit ends a round. At 255 the sequence runs out first: 251 to
// 255, then 1 to 3. From 256 on the eight-bit cursor goes from 255 to 0 by itself, so element 256
// is followed by element 1 even when the sequence is longer, and lengths 256, 257 and 300 give the
// same deals.
INSTANTIATE_TEST_SUITE_P(
    CursorIsEightBits, TakeStoneDeals,
    ::testing::Values(DealCase{8, 0, {1, 2, 3, 4, 5, 6, 7, 8}, 0},
                      DealCase{10, 6, {7, 8, 9, 10, 1, 2, 3, 4}, 4},
                      DealCase{255, 250, {251, 252, 253, 254, 255, 1, 2, 3}, 3},
                      DealCase{256, 250, {251, 252, 253, 254, 255, 256, 1, 2}, 2},
                      DealCase{257, 250, {251, 252, 253, 254, 255, 256, 1, 2}, 2},
                      DealCase{300, 250, {251, 252, 253, 254, 255, 256, 1, 2}, 2}));

TEST(TakeStone, DealsTheSequenceInOrderAndStartsAgain) {
    // Eight elements and nine calls: the ninth starts again at the first element, which adds the
    // final 1 and leaves the cursor at 1.
    RefillColumn column = columnFromDigits("12345612");
    std::string dealt;
    for (int i = 0; i < 9; ++i) {
        dealt += static_cast<char>('0' + takeStone(column));
    }
    EXPECT_EQ(dealt, "123456121");
    EXPECT_EQ(column.cursor, 1);
}

TEST(TakeStone, LongSequencesRepeatTheirFirst256ElementsOnly) {
    for (int length : {256, 300}) {
        RefillColumn column = numberedColumn(length, 0);
        std::set<int> positionsDealt;
        // 900 calls go more than three times round the 256 reachable positions (768 calls), so a
        // later round that strayed beyond them would show too.
        for (int call = 0; call < 3 * 300; ++call) {
            // The cursor has to be read before the call, because takeStone moves it.
            const std::uint8_t cursor = column.cursor;
            EXPECT_LT(cursor, length);
            EXPECT_EQ(takeStone(column), column.sequence[cursor]);
            positionsDealt.insert(cursor);
        }
        // 256 different positions with 255 as the largest mean that each index from 0 to 255 was
        // dealt, and for length 300 that the last 44 elements never were.
        EXPECT_EQ(positionsDealt.size(), 256u) << "length " << length;
        EXPECT_EQ(*positionsDealt.rbegin(), 255) << "length " << length;
    }
}

// A cell's index is row * 8 + column, so row 0 column 7 is cell 7 and row 1 column 0 is cell 8:
// next to each other in storage but not on the board.
TEST(Board, StoresRowAfterRowAndExchangesTwoCells) {
    Board board;
    board.set(0, 7, 3);
    board.set(1, 0, 5);
    EXPECT_EQ(board.cells()[7], 3);
    EXPECT_EQ(board.cells()[8], 5);
    EXPECT_EQ(Board::index(7, 7), 63);

    board.exchange(0, 7, 1, 0);
    EXPECT_EQ(board.at(0, 7), 5);
    EXPECT_EQ(board.at(1, 0), 3);
    // A cell exchanged with itself must keep its stone; a swap done by xor in place would clear it
    // to 0.
    board.exchange(1, 0, 1, 0);
    EXPECT_EQ(board.at(1, 0), 3);
}

// A run of three can start at 6 places in each of 8 rows, which gives 48, and as many in the
// columns. The set drops repeats, so 96 entries that all lie within the board are the complete
// list.
TEST(Windows, AreTheNinetySixRunsOfThreeWithinOneRowOrColumn) {
    std::set<std::tuple<int, int, bool>> seen;
    int vertical = 0;
    for (const Window& window : allWindows()) {
        seen.insert({window.row, window.column, window.vertical});
        vertical += window.vertical ? 1 : 0;
        // A window names its first cell and reaches two cells further, down if vertical and
        // otherwise to the right.
        const int lastRow = window.row + (window.vertical ? 2 : 0);
        const int lastColumn = window.column + (window.vertical ? 0 : 2);
        EXPECT_GE(window.row, 0);
        EXPECT_GE(window.column, 0);
        EXPECT_LT(lastRow, kBoardSize);
        EXPECT_LT(lastColumn, kBoardSize);
    }
    EXPECT_EQ(seen.size(), 96u);
    EXPECT_EQ(vertical, 48);
}

// The expected number counts windows, not runs: four alike in a row hold 2, a full row of eight
// holds 6, and an L counts its corner stone in both arms. A digit 0 is an empty cell, and three of
// those make no triple.
struct TripleCase {
    // Becomes part of the test's name, so it has to be unique in the suite and made of letters and
    // digits.
    const char* name;
    test_support::BoardRows rows;
    int triples;
};

class TripleCount : public ::testing::TestWithParam<TripleCase> {};

TEST_P(TripleCount, CountsWindowByWindow) {
    const TripleCase& triple = GetParam();
    const Board board = boardFromRows(triple.rows);
    int triples = 0;
    for (const Window& window : allWindows()) {
        triples += isTriple(board, window) ? 1 : 0;
    }
    EXPECT_EQ(triples, triple.triples);
    // hasTriple must agree with the count for every shape, also where the count is 0.
    EXPECT_EQ(hasTriple(board), triple.triples > 0);
}

// Background without any two equal neighbours, with a run laid over it.
INSTANTIATE_TEST_SUITE_P(
    Shapes, TripleCount,
    ::testing::Values(TripleCase{"EndOfRow",
                                 {"12341234", "23412341", "34123412", "41234555", "12341234",
                                  "23412341", "34123412", "41234123"},
                                 1},
                      TripleCase{"RowDoesNotContinueIntoNextRow",
                                 {"12341234", "23412341", "34123455", "51234123", "12341234",
                                  "23412341", "34123412", "41234123"},
                                 0},
                      TripleCase{"BottomOfColumn",
                                 {"12341234", "23412341", "34123412", "41234123", "12341234",
                                  "23452341", "34153412", "41254123"},
                                 1},
                      TripleCase{"ColumnDoesNotContinueIntoNextColumn",
                                 {"12345234", "23412341", "34123412", "41234123", "12341234",
                                  "23412341", "34153412", "41254123"},
                                 0},
                      TripleCase{"RunOfFourInRow",
                                 {"12341234", "11112323", "34123412", "41234123", "12341234",
                                  "23412341", "34123412", "41234123"},
                                 2},
                      TripleCase{"FullRow",
                                 {"12341234", "23412341", "34123412", "55555555", "12341234",
                                  "23412341", "34123412", "41234123"},
                                 6},
                      TripleCase{"LSharingItsCorner",
                                 {"12341234", "23412341", "34123412", "41666123", "12641234",
                                  "23612341", "34123412", "41234123"},
                                 2},
                      TripleCase{"OneColour",
                                 {"22222222", "22222222", "22222222", "22222222", "22222222",
                                  "22222222", "22222222", "22222222"},
                                 96},
                      TripleCase{"AllEmpty",
                                 {"00000000", "00000000", "00000000", "00000000", "00000000",
                                  "00000000", "00000000", "00000000"},
                                 0},
                      TripleCase{"EmptyRunAmongStones",
                                 {"12341234", "23400041", "34100012", "41200023", "12341234",
                                  "23412341", "34123412", "41234123"},
                                 0}),
    [](const ::testing::TestParamInfo<TripleCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace glimmo
