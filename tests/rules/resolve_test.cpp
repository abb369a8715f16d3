/*
 * Plays out the scoring of a move on small boards: exchange two stones, mark the triples, collapse
 * the marked cells, deal new stones from each column's sequence, and repeat until a wave finds
 * nothing. Boards, mark grids and sequences are written as digit strings, and results are compared
 * as whole boards, grids and cursors. Some tests drive the steps by hand in the order markTriples,
 * then collapseAndRefill; others let resolveMove run the whole loop and check its points. Board,
 * marks and refill are changed in place by the calls, so every test builds its own set.
 */
#include "rules/resolve.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "driver/runtime_exception.h"
#include "rules/rules_test_support.h"

namespace glimmo {
namespace {

using test_support::boardFromRows;
using test_support::BoardRows;
using test_support::columnFromDigits;
using test_support::columnsFromDigits;
using test_support::cursorsOf;

// No two neighbours alike; shapes are laid over it.
constexpr BoardRows kBackground = {"12341234", "23412341", "34123412", "41234123",
                                   "12341234", "23412341", "34123412", "41234123"};

// The counts of a mark grid written like a board, one digit per count.
std::array<std::string, kBoardSize> marksText(const MarkGrid& marks) {
    // The strings start empty and grow by one character per column. A count stays readable as a
    // digit because a cell lies in at most three horizontal and three vertical triples, so 6 is
    // the largest value.
    std::array<std::string, kBoardSize> rows;
    for (int r = 0; r < kBoardSize; ++r) {
        for (int c = 0; c < kBoardSize; ++c) {
            rows[r] += static_cast<char>('0' + marks[Board::index(r, c)]);
        }
    }
    return rows;
}

// Googletest builds a new fixture object for every TEST_F, so one test may change board and refill
// without affecting the other. The expected boards are const because they are only compared
// against.
class WorkedExample : public ::testing::Test {
protected:
    Board board = boardFromRows({"12341234", "23412341", "34166412", "41234123", "12341234",
                                 "23512341", "34523412", "41254123"});
    // One string per column, leftmost first, read in dealing order. Column 2 therefore deals 6, 5,
    // 4, 3 and so on, and the first stone dealt in a wave lands lowest.
    RefillColumns refill = columnsFromDigits({"12345612", "23456123", "65432165", "12345612",
                                              "23456123", "34561234", "45612345", "56123456"});
    // Move line "3 8 4 8": the bottom cells of columns 2 and 3.
    Move move{2, 7, 3, 7};

    // Only the bottom row differs from board: its 2 and 5 have changed places, which puts three 5s
    // in rows 5 to 7 of column 2.
    const Board afterExchange = boardFromRows({"12341234", "23412341", "34166412", "41234123",
                                               "12341234", "23512341", "34523412", "41524123"});
    // Column 2 lost its three 5s. Its upper stones 3 4 1 2 3 fell to rows 3 to 7, and 6, 5, 4 were
    // dealt into rows 2, 1, 0. The new 6 in row 2 meets the two 6s already there, which makes the
    // second triple.
    const Board afterWave1 = boardFromRows({"12441234", "23512341", "34666412", "41334123",
                                            "12441234", "23112341", "34223412", "41324123"});
    // The three 6s of row 2 are gone. In columns 2, 3 and 4 the two stones above fell by one, and
    // row 0 received 3, 1 and 2 from the sequences of those columns.
    const Board afterWave2 = boardFromRows({"12312234", "23441341", "34512412", "41334123",
                                            "12441234", "23112341", "34223412", "41324123"});
};

TEST_F(WorkedExample, ComesOutWaveByWave) {
    // A triple already on the board would be scored along with the one the move forms, so the
    // expected points hold only if the start position has none.
    ASSERT_FALSE(hasTriple(board));
    // Move lists the column before the row, while exchange takes the row first. Move{2, 7, 3, 7}
    // thus becomes exchange(7, 2, 7, 3); passing the fields in their stored order would address
    // other cells.
    board.exchange(move.row1, move.column1, move.row2, move.column2);
    EXPECT_EQ(board, afterExchange);

    // No initial value is needed, because markTriples has to set every cell itself. The same grid
    // is used again for the later waves.
    MarkGrid marks;
    EXPECT_EQ(markTriples(board, marks), 3);
    EXPECT_EQ(marksText(marks),
              (std::array<std::string, 8>{"00000000", "00000000", "00000000", "00000000",
                                          "00000000", "00100000", "00100000", "00100000"}));
    // The marks must come from the board as it stands now. After this call the stones have moved,
    // so the grid is out of date until markTriples runs again.
    collapseAndRefill(board, marks, refill);
    EXPECT_EQ(board, afterWave1) << test_support::boardText(board);
    // The cursors are the refill state carried between waves: column 2 has used three elements,
    // and columns without marked cells have used none.
    EXPECT_EQ(cursorsOf(refill), (std::array<int, 8>{0, 0, 3, 0, 0, 0, 0, 0}));

    EXPECT_EQ(markTriples(board, marks), 3);
    collapseAndRefill(board, marks, refill);
    EXPECT_EQ(board, afterWave2) << test_support::boardText(board);
    // Column 2 continues with its fourth element.
    EXPECT_EQ(cursorsOf(refill), (std::array<int, 8>{0, 0, 4, 1, 1, 0, 0, 0}));

    // A result of 0 is what ends a cascade: the board has come to rest after two waves.
    EXPECT_EQ(markTriples(board, marks), 0);
}

TEST_F(WorkedExample, ScoresSixPoints) {
    // The same position as above, with the loop left to resolveMove: 3 points from the 5s plus 3
    // from the 6s. Board and cursors must end exactly where the manual steps left them.
    EXPECT_EQ(resolveMove(board, refill, move), 6);
    EXPECT_EQ(board, afterWave2) << test_support::boardText(board);
    EXPECT_EQ(cursorsOf(refill), (std::array<int, 8>{0, 0, 4, 1, 1, 0, 0, 0}));
}

// Each triple is worth 3 points and adds 1 to each of its three cells, so points equals the digit
// sum of marks. A run of n stones holds n - 2 triples: a run of four gives marks 1221 and 6
// points.
struct MarkCase {
    const char* name;
    BoardRows rows;
    std::int32_t points;
    std::array<std::string, kBoardSize> marks;
};

class MarkTriples : public ::testing::TestWithParam<MarkCase> {};

TEST_P(MarkTriples, CountsEveryTripleAndTheTriplesOfEveryCell) {
    const MarkCase& shape = GetParam();
    const Board board = boardFromRows(shape.rows);
    MarkGrid marks;
    // With stale values in the grid, a markTriples that only added to the counts or skipped
    // untouched cells would fail here.
    marks.fill(7);  // left over from an earlier wave
    EXPECT_EQ(markTriples(board, marks), shape.points);
    EXPECT_EQ(marksText(marks), shape.marks);
    // Marking only reads the board; removing stones is left to collapseAndRefill.
    EXPECT_EQ(board, boardFromRows(shape.rows));
}

// Kept as string_view so that the array can be constexpr; marksRows turns it into the strings that
// MarkCase stores.
constexpr std::array<std::string_view, 8> kNoMarks = {
    "00000000", "00000000", "00000000", "00000000", "00000000", "00000000", "00000000", "00000000"};

// Gives the expected grid the same type as the result of marksText, so that the two can be
// compared directly.
std::array<std::string, kBoardSize> marksRows(const std::array<std::string_view, 8>& rows) {
    std::array<std::string, kBoardSize> result;
    for (int r = 0; r < kBoardSize; ++r) {
        result[r] = std::string(rows[r]);
    }
    return result;
}

// Overlaps add up: the corner of the L lies in two triples and counts 2. One colour everywhere
// gives 6 triples in each of 8 rows and 8 columns, 96 in all and 288 points, with 6 in the middle
// cells. Colour 0 is an empty cell and forms no triple. The lambda names each test after its case,
// so names must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Shapes, MarkTriples,
    ::testing::Values(MarkCase{"NoTriple", kBackground, 0, marksRows(kNoMarks)},
                      MarkCase{"RunOfFour",
                               {"55551234", "23412341", "34123412", "41234123", "12341234",
                                "23412341", "34123412", "41234123"},
                               6,
                               marksRows({"12210000", "00000000", "00000000", "00000000",
                                          "00000000", "00000000", "00000000", "00000000"})},
                      MarkCase{"RunOfFiveInLastColumn",
                               {"12341234", "23412341", "34123412", "41234126", "12341236",
                                "23412346", "34123416", "41234126"},
                               9,
                               marksRows({"00000000", "00000000", "00000000", "00000001",
                                          "00000002", "00000003", "00000002", "00000001"})},
                      MarkCase{"RunOfEightInBottomRow",
                               {"12341234", "23412341", "34123412", "41234123", "12341234",
                                "23412341", "34123412", "55555555"},
                               18,
                               marksRows({"00000000", "00000000", "00000000", "00000000",
                                          "00000000", "00000000", "00000000", "12333321"})},
                      MarkCase{"LSharingItsCorner",
                               {"12341234", "23412341", "34123412", "41666123", "12641234",
                                "23612341", "34123412", "41234123"},
                               6,
                               marksRows({"00000000", "00000000", "00000000", "00211000",
                                          "00100000", "00100000", "00000000", "00000000"})},
                      MarkCase{"Cross",
                               {"12341234", "23412341", "34123412", "41264123", "12666234",
                                "23462341", "34123412", "41234123"},
                               6,
                               marksRows({"00000000", "00000000", "00000000", "00010000",
                                          "00121000", "00010000", "00000000", "00000000"})},
                      MarkCase{"TwoRunsApart",
                               {"55541234", "23412341", "34123412", "41234123", "12341234",
                                "23412346", "34123416", "41234126"},
                               6,
                               marksRows({"11100000", "00000000", "00000000", "00000000",
                                          "00000000", "00000001", "00000001", "00000001"})},
                      MarkCase{"OneColour",
                               {"33333333", "33333333", "33333333", "33333333", "33333333",
                                "33333333", "33333333", "33333333"},
                               288,
                               marksRows({"23444432", "34555543", "45666654", "45666654",
                                          "45666654", "45666654", "34555543", "23444432"})},
                      MarkCase{"EmptyCells",
                               {"00000000", "00000000", "00000000", "00000000", "00000000",
                                "00000000", "00000000", "00000000"},
                               0,
                               marksRows(kNoMarks)}),
    [](const ::testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

TEST(CollapseAndRefill, MarkedStonesGoAndTheOthersFallInOrder) {
    // Column 5 top to bottom: 1 2 3 4 5 6 1 2, rows 1 and 5 marked; row 5 lies in
    // two triples and still goes once.
    Board board = boardFromRows(kBackground);
    const std::string column = "12345612";
    // Only column 5 is replaced. The marks below are set by hand, so it does not matter whether
    // these stones form triples.
    for (int r = 0; r < kBoardSize; ++r) {
        board.set(r, 5, static_cast<Colour>(column[r] - '0'));
    }
    MarkGrid marks{};
    marks[Board::index(1, 5)] = 1;
    marks[Board::index(5, 5)] = 2;
    // Only column 5 should deal, and only its 3 and 4. The zeros behind them would show up as
    // empty cells if too many elements were taken.
    RefillColumns refill = columnsFromDigits({"11111111", "11111111", "11111111", "11111111",
                                              "11111111", "34000000", "11111111", "11111111"});
    Board expected = boardFromRows(kBackground);
    // Without the 2 in row 1 and the 6 in row 5, the rest is 1 3 4 5 1 2, which settles in rows 2
    // to 7 in its old order.
    const std::string collapsed = "43134512";  // 3 and 4 dealt into rows 1 and 0
    for (int r = 0; r < kBoardSize; ++r) {
        expected.set(r, 5, static_cast<Colour>(collapsed[r] - '0'));
    }
    collapseAndRefill(board, marks, refill);
    EXPECT_EQ(board, expected) << test_support::boardText(board);
    // The cursor moves once per removed stone, not once per mark: the counts 1 and 2 add up to 3,
    // yet two elements are used.
    EXPECT_EQ(cursorsOf(refill), (std::array<int, 8>{0, 0, 0, 0, 0, 2, 0, 0}));
}

TEST(CollapseAndRefill, AFullyMarkedColumnTakesItsSequenceFromTheBottomUp) {
    Board board = boardFromRows(kBackground);
    MarkGrid marks{};
    for (int r = 0; r < kBoardSize; ++r) {
        marks[Board::index(r, 0)] = 1;
    }
    RefillColumns refill = columnsFromDigits({"12345612", "11111111", "11111111", "11111111",
                                              "11111111", "11111111", "11111111", "11111111"});
    collapseAndRefill(board, marks, refill);
    std::string column0;
    for (int r = 0; r < kBoardSize; ++r) {
        column0 += static_cast<char>('0' + board.at(r, 0));
    }
    // The first element lands in row 7 and the eighth in row 0, so reading from the top gives the
    // sequence 12345612 backwards.
    EXPECT_EQ(column0, "21654321");
    // All eight elements were dealt, so column 0's cursor has wrapped from 8 to 0; the other
    // columns never moved theirs.
    EXPECT_EQ(cursorsOf(refill), (std::array<int, 8>{}));
}

TEST(CollapseAndRefill, ABoardOfOneColourRefillsEveryColumnFromItsOwnSequence) {
    Board board = boardFromRows({"33333333", "33333333", "33333333", "33333333", "33333333",
                                 "33333333", "33333333", "33333333"});
    RefillColumns refill = columnsFromDigits({"12345612", "23456123", "65432165", "12345612",
                                              "23456123", "34561234", "45612345", "56123456"});
    MarkGrid marks;
    ASSERT_EQ(markTriples(board, marks), 288);
    collapseAndRefill(board, marks, refill);
    for (int c = 0; c < kBoardSize; ++c) {
        for (int r = 0; r < kBoardSize; ++r) {
            // Element 0 belongs in row 7 and element 7 in row 0. Using each column's own sequence
            // also shows that no column deals from a neighbour's.
            EXPECT_EQ(board.at(r, c), refill[c].sequence[kBoardSize - 1 - r]) << r << "," << c;
        }
    }
    EXPECT_EQ(cursorsOf(refill), (std::array<int, 8>{}));
}

// The cursor is a zero-based index into the sequence. It must be at most length - 2, since the
// test writes digits at cursor and cursor + 1.
struct WrapCase {
    int length;
    std::uint8_t cursor;
};

class RefillWraps : public ::testing::TestWithParam<WrapCase> {};

// A vertical triple in rows 5 to 7 of column 4: the next three elements go into
// rows 2, 1 and 0. The sequence holds 1 and 2 at the cursor, 3 after them, 4 as
// its first element and 6 elsewhere.
TEST_P(RefillWraps, ThreeCellsTakeTheNextThreeElements) {
    const WrapCase& wrap = GetParam();
    std::string digits(wrap.length, '6');
    digits[0] = '4';
    digits[wrap.cursor] = '1';
    digits[wrap.cursor + 1] = '2';
    // The sum is computed as int, so 254 + 2 is 256 and does not wrap to 0. At lengths 10 and 256
    // there is no such element and the write would fall outside the string; at length 300 it
    // places the 3 that must not be dealt.
    if (wrap.cursor + 2 < wrap.length) {
        digits[wrap.cursor + 2] = '3';
    }
    Board board = boardFromRows(kBackground);
    MarkGrid marks{};
    // Marking the three lowest cells by hand makes the column deal exactly three stones, enough to
    // step over the end of the sequence.
    for (int r = 5; r < kBoardSize; ++r) {
        marks[Board::index(r, 4)] = 1;
    }
    RefillColumns refill;
    for (RefillColumn& column : refill) {
        column = columnFromDigits("12345612");
    }
    refill[4] = columnFromDigits(digits, wrap.cursor);
    collapseAndRefill(board, marks, refill);
    std::string column4;
    for (int r = 0; r < kBoardSize; ++r) {
        column4 += static_cast<char>('0' + board.at(r, 4));
    }
    // The five stones above the triple fall by three.
    EXPECT_EQ(column4, "42112341");
    // The third stone came from index 0, so the next one is due from index 1 in all the cases.
    EXPECT_EQ(refill[4].cursor, 1);
}

// Length 10 wraps at its own end. At length 300 the cursor goes from 255 back to 0 although the
// sequence goes on, so only the first 256 elements are ever dealt. At length 256 both limits
// coincide.
INSTANTIATE_TEST_SUITE_P(
    CollapseAndRefill, RefillWraps,
    ::testing::Values(WrapCase{10, 8},     // elements 9, 10, 1
                      WrapCase{300, 254},  // elements 255, 256, 1; element 257 never
                      WrapCase{256, 254}));

// The move is written column first, as in {column1, row1, column2, row2}. Points count triples
// while stonesTaken counts stones, so the two need not agree: the L scores 6 points but removes 5
// stones.
struct MoveCase {
    const char* name;
    BoardRows rows;
    Move move;
    std::int32_t points;
    std::array<int, kBoardSize> stonesTaken;  // per column
};

class ResolveMove : public ::testing::TestWithParam<MoveCase> {};

// Sequences that deal no triple onto these boards: every case ends after wave 1.
RefillColumns quietRefill() {
    // Each sequence alternates between two colours, so stones dealt into one column cannot form a
    // vertical triple among themselves. A new case has to be checked against these digits, since a
    // second wave would change both its points and its cursors.
    return columnsFromDigits({"63636363", "42424242", "65656565", "15151515", "31313131",
                              "64646464", "51515151", "26262626"});
}

TEST_P(ResolveMove, ScoresTheWaveAndTakesAStoneForEveryStoneRemoved) {
    const MoveCase& play = GetParam();
    Board board = boardFromRows(play.rows);
    ASSERT_FALSE(hasTriple(board));
    RefillColumns refill = quietRefill();
    // The exchange is applied separately here, to have the expected board for moves that score
    // nothing.
    Board exchanged = board;
    exchanged.exchange(play.move.row1, play.move.column1, play.move.row2, play.move.column2);

    EXPECT_EQ(resolveMove(board, refill, play.move), play.points);
    // Cursors start at 0 and no case takes more than three of a column's eight elements, so none
    // wraps and each cursor equals the number of stones removed.
    EXPECT_EQ(cursorsOf(refill), play.stonesTaken);
    EXPECT_FALSE(hasTriple(board));
    if (play.points == 0) {
        EXPECT_EQ(board, exchanged) << "the exchange stays in place";
    }
}

// The exchanged cells need not be neighbours: the corner cases swap (0, 0) with (7, 7), and a
// triple at either end scores. Swapping a cell with itself, or two stones of one colour, leaves
// the board as it was and gives 0 points without an error.
INSTANTIATE_TEST_SUITE_P(
    Moves, ResolveMove,
    ::testing::Values(MoveCase{"RunOfFour",
                               {"55451234", "23512341", "34123412", "41234123", "12341234",
                                "23412341", "34123412", "41234123"},
                               {2, 0, 2, 1},
                               6,
                               {1, 1, 1, 1, 0, 0, 0, 0}},
                      MoveCase{"RunOfFive",
                               {"55455234", "23512341", "34123412", "41234123", "12341234",
                                "23412341", "34123412", "41234123"},
                               {2, 1, 2, 0},
                               9,
                               {1, 1, 1, 1, 1, 0, 0, 0}},
                      MoveCase{"LAroundTheMovedStone",
                               {"12341234", "23412341", "34623412", "41266123", "12641234",
                                "23612341", "34123412", "41234123"},
                               {2, 2, 2, 3},
                               6,
                               {0, 0, 3, 1, 1, 0, 0, 0}},
                      MoveCase{"TAroundTheMovedStone",
                               {"12341234", "23412341", "34163412", "41636123", "12361234",
                                "23462341", "34123412", "41234123"},
                               {3, 2, 3, 3},
                               6,
                               {0, 0, 1, 3, 1, 0, 0, 0}},
                      MoveCase{"OppositeCornersBothScore",
                               {"65541234", "23412341", "34123412", "41234123", "12341234",
                                "23412341", "34123412", "41234665"},
                               {0, 0, 7, 7},
                               6,
                               {1, 1, 1, 0, 0, 1, 1, 1}},
                      MoveCase{"OppositeCornersOneScores",
                               {"65541234", "23412341", "34123412", "41234123", "12341234",
                                "23412341", "34123412", "41234125"},
                               {7, 7, 0, 0},
                               3,
                               {1, 1, 1, 0, 0, 0, 0, 0}},
                      MoveCase{"SameCellTwice", kBackground, {3, 3, 3, 3}, 0, {}},
                      MoveCase{"TwoStonesOfOneColour",
                               {"12341234", "23412341", "34123412", "41234123", "12341234",
                                "23412341", "34123412", "41234123"},
                               {0, 0, 4, 0},
                               0,
                               {}},
                      MoveCase{"NoTripleFormed", kBackground, {0, 0, 1, 0}, 0, {}}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST(ResolveMove, ALongCascadeScoresEveryWave) {
    Board board = test_support::longCascadeBoard();
    ASSERT_FALSE(hasTriple(board));
    RefillColumns refill = test_support::longCascadeRefill();
    EXPECT_EQ(resolveMove(board, refill, test_support::kLongCascadeMove),
              3 * test_support::kLongCascadeWaves);
    // That makes 240 elements: 237 ones from the first 79 waves, then the 2, 3 and 4 of the last.
    // The sequence is longer than that, so the cursor has not wrapped.
    EXPECT_EQ(refill[0].cursor, 3 * test_support::kLongCascadeWaves);
    EXPECT_FALSE(hasTriple(board));
}

// The same cascade under lower bounds: it has 80 waves that find triples, then
// one that finds none.
TEST(ResolveMove, TheWaveBoundCountsWavesThatFoundTriples) {
    const Move move = test_support::kLongCascadeMove;
    {
        Board board = test_support::longCascadeBoard();
        RefillColumns refill = test_support::longCascadeRefill();
        // A bound equal to the number of scoring waves is enough; the closing search that finds no
        // triple does not use up the bound.
        EXPECT_EQ(resolveMoveWithinWaves(board, refill, move, test_support::kLongCascadeWaves),
                  3 * test_support::kLongCascadeWaves);
    }
    {
        Board board = test_support::longCascadeBoard();
        RefillColumns refill = test_support::longCascadeRefill();
        try {
            resolveMoveWithinWaves(board, refill, move, test_support::kLongCascadeWaves - 1);
            // Without this line a normal return would pass unnoticed, because the only other check
            // sits in the catch block.
            ADD_FAILURE() << "the bound did not stop the cascade";
        } catch (const RuntimeException& error) {
            EXPECT_STREQ(error.what(), "Vyhodnoceni tahu neskoncilo ani po 79 vlnach!");
        }
    }
    {
        Board board = boardFromRows(kBackground);
        RefillColumns refill = quietRefill();
        // Even a bound of 0 is no error if the move forms no triple: the first search finds
        // nothing and the result is 0.
        EXPECT_EQ(resolveMoveWithinWaves(board, refill, Move{0, 0, 1, 0}, 0), 0);
    }
}

// A column whose sequence holds one colour keeps three such stones at its top
// for ever: the judge must stop after kMaxWaves waves instead of hanging.
TEST(ResolveMove, AnEndlessCascadeStopsAtTheWaveBound) {
    Board board = test_support::longCascadeBoard();
    RefillColumns refill = test_support::longCascadeRefill();
    // Every stone dealt into column 0 is now a 1, so each wave rebuilds the triple it has just
    // removed.
    refill[0] = columnFromDigits("11111111");
    const auto start = std::chrono::steady_clock::now();
    // Filled only by the catch block, so a normal return also fails the comparison with the
    // expected text.
    std::string message;
    try {
        resolveMove(board, refill, test_support::kLongCascadeMove);
    } catch (const RuntimeException& error) {
        message = error.what();
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    EXPECT_EQ(message, "Vyhodnoceni tahu neskoncilo ani po 1000000 vlnach!");
    EXPECT_EQ(message, "Vyhodnoceni tahu neskoncilo ani po 1000000 vlnach!");
    // 1,000,000 waves of three stones each, dealt from an 8-element sequence.
    EXPECT_EQ(refill[0].cursor, (3 * kMaxWaves) % 8);
    // The time is printed and recorded as a test property but not compared with a limit, so a slow
    // machine does not fail the test.
    std::cout << "[ info     ] " << kMaxWaves << " waves took " << elapsed.count() << " ms\n";
    ::testing::Test::RecordProperty("endless_cascade_ms", std::to_string(elapsed.count()));
}

}  // namespace
}  // namespace glimmo
