/*
 * Plays whole games through playGame, with short shell commands as the player and a prepared board
 * in the scratch directory. A command answers by writing a move to vystup.txt, and the tests then
 * compare the counters, the top row and the refill cursors left in the GameState. That state is
 * passed by reference, so it can be examined even after playGame has thrown.
 */
#include "driver/play_game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/runtime_exception.h"
#include "support/scratch_directory.h"

namespace glimmo {
namespace {

// Exchanging the two left cells of the top row makes a triple in columns 2 to 4;
// their refill columns alternate so that every such move turns the top row from
// 1 2 1 1 into 2 1 2 2 and back.
constexpr const char* kAlternatingGame =
    "12116543\n34563456\n45634563\n56345634\n63456345\n34563456\n45634563\n56345634\n"
    "12345612\n12121212\n21212121\n21212121\n23456123\n34561234\n45612345\n56123456\n";

// Columns 1 and 2 of row 1 are exchanged. The doubled backslash leaves \n for printf to turn into
// the line end.
constexpr const char* kAnswerExchange = "printf '1 1 2 1\\n' > vystup.txt";

std::string topRow(const Board& board) {
    std::string row;
    for (int column = 0; column < kBoardSize; ++column) {
        row += static_cast<char>('0' + board.at(0, column));
    }
    return row;
}

class PlayGameTest : public ScratchDirectoryTest {
protected:
    void SetUp() override {
        ScratchDirectoryTest::SetUp();
        writeFile("hra.txt", kAlternatingGame);
    }
    // Sets the move limit alone, so the other counters start from GameState's own defaults.
    GameState startState(std::int32_t moves) {
        GameState state;
        state.remainingMoves = moves;
        return state;
    }
};

TEST_F(PlayGameTest, RefillPositionsCarryOverFromTurnToTurn) {
    GameState state = startState(3);
    // Turn 1 makes 2 1 1 1 and refills the triple with 1 2 2, giving 2 1 2 2. Turn 2 makes 1 2 2 2
    // and refills with 2 1 1, giving 1 2 1 1, and turn 3 repeats turn 1. Three points a turn make
    // 9. Were the cursors reset between turns, the second refill would be 1 2 2 again.
    EXPECT_EQ(playGame(state, "hra.txt", kAnswerExchange),
              "Hra byla ukoncena po vycerpani poctu tahu.");
    EXPECT_EQ(state.remainingMoves, 0);
    EXPECT_EQ(state.movesPlayed, 3);
    EXPECT_EQ(state.points, 9);
    EXPECT_EQ(topRow(state.board), "21226543");
    EXPECT_EQ(state.refill[0].cursor, 0);
    EXPECT_EQ(state.refill[1].cursor, 3);
    EXPECT_EQ(state.refill[3].cursor, 3);
    EXPECT_EQ(state.refill[4].cursor, 0);
}

TEST_F(PlayGameTest, FailingTurnChangesNoCounter) {
    // The first run answers, the second writes nothing.
    const std::string answerOnce =
        "[ -e odpovezeno ] || { " + std::string(kAnswerExchange) + "; : > odpovezeno; }";
    // The file odpovezeno marks that the player has already answered, so its second run succeeds
    // without writing a move. The counters must then still hold the result of the first turn: 5 -
    // 1 moves left, one played, 3 points.
    GameState state = startState(5);
    EXPECT_THROW(playGame(state, "hra.txt", answerOnce), RuntimeException);
    EXPECT_EQ(state.remainingMoves, 4);
    EXPECT_EQ(state.movesPlayed, 1);
    EXPECT_EQ(state.points, 3);
    EXPECT_EQ(topRow(state.board), "21226543");
}

TEST_F(PlayGameTest, MoveWithoutPointsStaysExchangedAndIsNotCounted) {
    GameState state = startState(5);
    try {
        // Exchanging columns 1 and 6 turns 12116543 into 52116143, which has no three equal
        // neighbours in the row. The exchanged board remains, but no move is used up and no refill
        // is taken.
        playGame(state, "hra.txt", "printf '1 1 6 1\\n' > vystup.txt");
        FAIL() << "a move without points must end the game";
    } catch (const RuntimeException& failure) {
        EXPECT_STREQ(failure.what(), "Zvoleny tah nevytvori zadnou stejnobarevnou trojici v rade!");
    }
    EXPECT_EQ(state.remainingMoves, 5);
    EXPECT_EQ(state.movesPlayed, 0);
    EXPECT_EQ(state.points, 0);
    EXPECT_EQ(topRow(state.board), "52116143");
    EXPECT_EQ(state.refill[1].cursor, 0);
}

}  // namespace
}  // namespace glimmo

namespace glimmo {
namespace {

TEST(AddWrappingTest, WrapsAroundLikeTwosComplementInsteadOfOverflowing) {
    struct Case {
        std::int32_t total, amount, expected;
    };
    // The second row reaches the largest int32 without wrapping. In the third, 2147483647 + 3 =
    // 2147483650, and subtracting 2^32 gives -2147483646. Plain signed addition would be undefined
    // behaviour there.
    const Case cases[] = {
        {0, 3, 3},
        {2147483646, 1, 2147483647},
        {2147483647, 3, -2147483646},
        {2147483600, 288000000, -1859483696},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(addWrapping(c.total, c.amount), c.expected) << c.total << " + " << c.amount;
    }
}

}  // namespace
}  // namespace glimmo
