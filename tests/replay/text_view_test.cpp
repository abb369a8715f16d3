/*
 * Checks the text written for a replayed turn and for the end of a game, and the choice whether to
 * use colour. The fixture tests first play a scripted game, which leaves a record in the scratch
 * directory, then read that record back through turnTexts and look at the text of its first turn.
 * The ending and colour tests call their functions directly and need no record.
 */
#include "replay/text_view.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "record/record_replay.h"
#include "record/scripted_game.h"
#include "replay/example_games.h"
#include "support/scratch_directory.h"

namespace glimmo::replay {
namespace {

using test_support::moveOf;
using test_support::playScriptedGame;
using test_support::ScriptedTurn;

// The worked example's move: two waves of one triple each.
const char* const kCascadeFirstTurn =
    "Turn 1, moves left: 2\n"
    "    1  2  3  4  5  6  7  8\n"
    " 1  1  2  3  4  1  2  3  4\n"
    " 2  2  3  4  1  2  3  4  1\n"
    " 3  3  4  1  6  6  4  1  2\n"
    " 4  4  1  2  3  4  1  2  3\n"
    " 5  1  2  3  4  1  2  3  4\n"
    " 6  2  3  5  1  2  3  4  1\n"
    " 7  3  4  5  2  3  4  1  2\n"
    " 8  4  1 (2)(5) 4  1  2  3\n"
    "Run time: 7 ms\n"
    "Move: 3 8 4 8 (row 8 column 3 with row 8 column 4)\n"
    "Wave 1: 1 triple, 3 points (after the exchange)\n"
    "    1  2  3  4  5  6  7  8\n"
    " 1  1  2  3  4  1  2  3  4\n"
    " 2  2  3  4  1  2  3  4  1\n"
    " 3  3  4  1  6  6  4  1  2\n"
    " 4  4  1  2  3  4  1  2  3\n"
    " 5  1  2  3  4  1  2  3  4\n"
    " 6  2  3 [5] 1  2  3  4  1\n"
    " 7  3  4 [5] 2  3  4  1  2\n"
    " 8  4  1 [5] 2  4  1  2  3\n"
    "Wave 2: 1 triple, 3 points\n"
    "    1  2  3  4  5  6  7  8\n"
    " 1  1  2  4  4  1  2  3  4\n"
    " 2  2  3  5  1  2  3  4  1\n"
    " 3  3  4 [6][6][6] 4  1  2\n"
    " 4  4  1  3  3  4  1  2  3\n"
    " 5  1  2  4  4  1  2  3  4\n"
    " 6  2  3  1  1  2  3  4  1\n"
    " 7  3  4  2  2  3  4  1  2\n"
    " 8  4  1  3  2  4  1  2  3\n"
    "After wave 2:\n"
    "    1  2  3  4  5  6  7  8\n"
    " 1  1  2  3  1  2  2  3  4\n"
    " 2  2  3  4  4  1  3  4  1\n"
    " 3  3  4  5  1  2  4  1  2\n"
    " 4  4  1  3  3  4  1  2  3\n"
    " 5  1  2  4  4  1  2  3  4\n"
    " 6  2  3  1  1  2  3  4  1\n"
    " 7  3  4  2  2  3  4  1  2\n"
    " 8  4  1  3  2  4  1  2  3\n"
    "Points: 6, total: 6\n"
    "\n";

// A test has to play its game before it calls turnTexts, which reads the record that game left
// behind.
class TextViewTest : public ScratchDirectoryTest {
protected:
    // The turns of the record in the working directory, each as text.
    std::vector<std::string> turnTexts(bool colour) {
        std::ifstream in("zaznam.txt", std::ios::binary);
        record::RecordReplay replay(kCascade, in, true);
        record::Turn turn;
        std::vector<std::string> texts;
        while (replay.next(turn)) {
            // A fresh stream for each turn keeps the texts apart, so element 0 holds the first
            // turn alone.
            std::ostringstream out;
            writeTurnText(out, turn, colour);
            texts.push_back(out.str());
        }
        return texts;
    }
};

TEST_F(TextViewTest, CascadeTurnWaveByWave) {
    playScriptedGame(kCascade, 2, {ScriptedTurn{moveOf(3, 8, 4, 8)}});
    // The exchange puts the 5 of row 8 under those in rows 6 and 7 of column 3. When the three go,
    // the rest of the column falls and a newly dealt 6 lands in row 3, beside the 6 6 in columns 4
    // and 5: the second wave, so 3 + 3 = 6 points. If the record yields no turn, at(0) throws
    // instead of reading past the end.
    EXPECT_EQ(turnTexts(false).at(0), kCascadeFirstTurn);
}

TEST_F(TextViewTest, ColourMarksStonesWithEscapes) {
    playScriptedGame(kCascade, 2, {ScriptedTurn{moveOf(3, 8, 4, 8)}});
    const std::string text = turnTexts(true).at(0);
    // The codes 33, 31 and 32 colour the stones 4, 1 and 2, and the added 4 underlines. The
    // escapes stand inside the round brackets, so the visible column widths stay those of the
    // plain text.
    EXPECT_NE(text.find(" 8  \x1b[1;33m4\x1b[0m  \x1b[1;31m1\x1b[0m (\x1b[1;32;4m2\x1b[0m)"),
              std::string::npos);                                       // the move underlined
    EXPECT_NE(text.find("[\x1b[1;35;7m5\x1b[0m]"), std::string::npos);  // a triple in reverse
    // A reversed 5 has to be followed by its closing bracket, not by the blank that follows an
    // unmarked stone.
    EXPECT_EQ(text.find("\x1b[1;35;7m5\x1b[0m ", 0), std::string::npos);
}

TEST_F(TextViewTest, MoveThatScoresNothingShowsTheExchange) {
    // Exchanging a cell with itself leaves the board as it was, so no triple can arise from it.
    playScriptedGame(kCascade, 2, {ScriptedTurn{moveOf(1, 1, 1, 1)}});
    const std::string text = turnTexts(false).at(0);
    EXPECT_NE(text.find("Move: 1 1 1 1 (row 1 column 1 with row 1 column 1)\n"
                        "After the exchange: no triple\n"),
              std::string::npos);
    EXPECT_EQ(text.find("Points:"), std::string::npos);
}

TEST(TextViewEnding, MessageReasonAndCounts) {
    std::ostringstream out;
    writeEndingText(out, record::Ending::ScoredNothing, 4, 3, 27);
    EXPECT_EQ(out.str(),
              "Hra byla ukoncena z duvodu chyby: Zvoleny tah nevytvori zadnou stejnobarevnou "
              "trojici v rade! (English: The game ended because of an error: The chosen move "
              "makes no triple of one colour in a line!)\nTurn 4 failed: the move makes no "
              "triple.\n"
              "Moves played: 3, points: 27\n");
    // Empties the buffer; otherwise the second text would be appended to the first and the
    // comparison would fail.
    out.str("");
    // No move failed here, so the line naming a failed turn is absent although a turn number is
    // passed.
    writeEndingText(out, record::Ending::MovesUsedUp, 3, 3, 9);
    EXPECT_EQ(out.str(),
              "Hra byla ukoncena po vycerpani poctu tahu. (English: The game ended: the moves were "
              "used up.)\nMoves played: 3, points: 9\n");
}

TEST(TextViewColour, OnlyOnATerminalWithoutNoColor) {
    EXPECT_TRUE(wantColour(true, nullptr));
    EXPECT_FALSE(wantColour(true, ""));  // set, even empty
    EXPECT_FALSE(wantColour(true, "1"));
    EXPECT_FALSE(wantColour(false, nullptr));
}

}  // namespace
}  // namespace glimmo::replay
