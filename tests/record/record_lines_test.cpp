// The record's lines as the replay expects them are the lines the judge's own
// record writer writes.

#include "record/record_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "files/game_record.h"
#include "record/scripted_game.h"
#include "support/board_rows.h"
#include "support/scratch_directory.h"

namespace glimmo::record {
namespace {

class RecordLines : public ScratchDirectoryTest {};

TEST_F(RecordLines, AreWhatTheJudgeWrites) {
    const Board board =
        test_support::boardFromRows({"12341234", "23412341", "34166412", "41234123", "12341234",
                                     "23512341", "34523412", "41254123"});
    const std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
    const std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();
    std::string expected;
    {
        // The inner scope destroys the judge's writer before the file is read, so nothing it still
        // holds back can be missing from the comparison.
        GameRecord judge;
        // Each loop writes a line through the judge and appends the expected one in the same
        // order, since the two texts are compared whole at the end. The largest count, 2147483647,
        // tests the full width of the number.
        for (const std::int32_t remaining : {1, 10, int32Max}) {
            judge.writeTurnHeader(remaining, board);
            expected += headerLine(remaining) + boardText(board);
        }
        for (const std::int64_t runTime : {0, 7, 5000}) {
            judge.writeRunTime(runTime);
            expected += runTimeLine(runTime);
        }
        for (const Move& move : {test_support::moveOf(1, 1, 1, 1), test_support::moveOf(3, 8, 4, 8),
                                 test_support::moveOf(8, 8, 8, 7)}) {
            judge.writeMove(move);
            expected += moveLine(move);
        }
        // The smallest 32-bit total brings in a minus sign and ten digits.
        for (const auto& [points, total] :
             {std::pair{3, 3}, std::pair{288, int32Max}, std::pair{6, int32Min}}) {
            judge.writePoints(points, total);
            expected += pointsLine(points, total);
        }
    }
    EXPECT_EQ(readFile("zaznam.txt"), expected);
    std::string rows;
    // The replay can also take a board row by row, with rows counted from 0; joined, they must
    // equal the whole board's text.
    for (int row = 0; row < kBoardSize; ++row) {
        rows += boardLine(board, row);
    }
    EXPECT_EQ(rows, boardText(board));
}

TEST(ShownLine, EscapesWhatIsNotPrintable) {
    EXPECT_EQ(shownLine("Pocet 'bodu'"), "Pocet 'bodu'");
    EXPECT_EQ(shownLine("a\\b\r\n\t"), "a\\\\b\\r\\n\\t");
    // The length is given because the literal starts with a zero byte, which would otherwise end
    // it at once.
    EXPECT_EQ(shownLine(std::string("\0\x7f\xff", 3)), "\\x00\\x7f\\xff");
    EXPECT_EQ(shownLine(std::string(100, 'x')), std::string(100, 'x'));
    // A hundred characters are shown whole; the next one is cut off and replaced by three dots.
    EXPECT_EQ(shownLine(std::string(101, 'x')), std::string(100, 'x') + "...");
}

}  // namespace
}  // namespace glimmo::record
