/*
 * Checks Position, which holds a board with its refill columns, lists the exchanges that score and
 * plays moves. Its results are compared with the judge's resolution, run on a separate board and
 * refill, and with a plain exchange-and-search for triples. A scoring move changes the board and
 * cursors and appends its waves to the caller's list; a scoreless move or an endless cascade must
 * leave all three as they were.
 */
#include "rules/position.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "driver/runtime_exception.h"
#include "rules/resolve.h"
#include "rules/rules_test_support.h"

namespace glimmo {
namespace {

using test_support::boardText;
using test_support::columnFromDigits;
using test_support::cursorsOf;

// No two neighbours alike: no exchange of neighbours scores on it.
const Board kQuietBoard =
    test_support::boardFromRows({"12341234", "23412341", "34123412", "41234123", "12341234",
                                 "23412341", "34123412", "41234123"});

// Sets only the sequences; the cursors stay as a new RefillColumn has them. Colours start at 1
// because 0 stands for an empty cell.
RefillColumns randomRefill(std::mt19937& random, std::size_t length) {
    std::uniform_int_distribution<int> colourOf(1, kColourCount);
    RefillColumns refill;
    for (RefillColumn& column : refill) {
        column.sequence.resize(length);
        for (Colour& colour : column.sequence) {
            colour = static_cast<Colour>(colourOf(random));
        }
    }
    return refill;
}

// Names the same two cells in the other order: Move{2, 7, 3, 7} becomes Move{3, 7, 2, 7}.
Move exchanged(const Move& move) { return Move{move.column2, move.row2, move.column1, move.row1}; }

// The plain answer that Position is measured against: exchange on a copy, then search the whole
// board. It speaks for the move only if the board had no triple before.
bool scores(const Board& board, const Move& move) {
    Board after = board;
    after.exchange(move.row1, move.column1, move.row2, move.column2);
    return hasTriple(after);
}

TEST(Position, KeepsOnlyTheColoursACursorCanReach) {
    RefillColumns refill;
    for (int c = 0; c < kBoardSize; ++c) {
        // A different cursor in each column, so that a mixed-up or reset cursor would show.
        refill[c] = columnFromDigits("12345612", static_cast<std::uint8_t>(c));
    }
    refill[2].sequence.assign(kDealtColourCount + 44, 5);
    // The only 6 is the last colour a cursor can reach. If the sequence were cut one element
    // earlier or later, its last element would be a 5.
    refill[2].sequence[kDealtColourCount - 1] = 6;
    // Exactly at the limit, so nothing may be cut off here.
    refill[5].sequence.assign(kDealtColourCount, 3);
    const Position position(kQuietBoard, refill);
    EXPECT_EQ(position.board(), kQuietBoard);
    for (int c = 0; c < kBoardSize; ++c) {
        EXPECT_EQ(position.refill()[c].cursor, c) << "column " << c;
    }
    ASSERT_EQ(position.refill()[2].sequence.size(), static_cast<std::size_t>(kDealtColourCount));
    EXPECT_EQ(position.refill()[2].sequence.back(), 6);
    EXPECT_EQ(position.refill()[5].sequence, refill[5].sequence);
    EXPECT_EQ(position.refill()[0].sequence, refill[0].sequence);
}

TEST(Position, ListsTheScoringExchangesInTheOneOrder) {
    std::mt19937 random(20270101);
    for (int round = 0; round < 2000 / test_support::kSlowBuildDivisor; ++round) {
        const Board board = test_support::randomBoardWithoutTriple(random);
        const Position position(board, randomRefill(random, kBoardSize));
        std::vector<Move> expected;
        // Entry i belongs to neighbourExchanges()[i], and the list of moves keeps that same order,
        // so mask and list can be checked against one loop.
        std::array<bool, kNeighbourExchangeCount> expectedMask{};
        for (int i = 0; i < kNeighbourExchangeCount; ++i) {
            const Move& move = neighbourExchanges()[i];
            expectedMask[i] = scores(board, move);
            if (expectedMask[i]) {
                expected.push_back(move);
            }
        }
        ASSERT_EQ(position.validMoves(), expected) << boardText(board);
        std::array<bool, kNeighbourExchangeCount> mask;
        mask.fill(!expectedMask[0]);  // a mask left unwritten shows at once
        position.writeValidMoveMask(mask);
        ASSERT_EQ(mask, expectedMask) << boardText(board);
        ASSERT_EQ(position.hasValidMove(), !expected.empty()) << boardText(board);
        // Listing the moves must leave the board as it was, even if exchanges are tried out on it.
        EXPECT_EQ(position.board(), board);
    }
    // Empty refill sequences are enough here, since no stone is dealt when moves are only listed.
    EXPECT_EQ(Position(kQuietBoard, RefillColumns{}).validMoves(), std::vector<Move>{});
    EXPECT_FALSE(Position(kQuietBoard, RefillColumns{}).hasValidMove());
}

// A scoring move ends exactly where the judge's resolution ends, and each of
// its waves is the one the resolution hands out.
TEST(Position, PlaysAScoringMoveAsTheJudgeDoes) {
    std::mt19937 random(20270102);
    int movesPlayed = 0;
    for (int game = 0; game < 200 / test_support::kSlowBuildDivisor; ++game) {
        Board board = test_support::randomBoardWithoutTriple(random);
        RefillColumns refill = randomRefill(random, kDealtColourCount);
        // Board and refill are advanced by the judge's function and the position by play, side by
        // side for the whole game, so a difference left by one move would also upset the later
        // ones.
        Position position(board, refill);
        for (int turn = 0; turn < 50; ++turn) {
            const std::vector<Move> moves = position.validMoves();
            if (moves.empty()) {
                break;
            }
            Move move =
                moves[std::uniform_int_distribution<std::size_t>(0, moves.size() - 1)(random)];
            if (random() % 2 == 0) {
                move = exchanged(move);  // the two cells in either order
            }
            std::vector<PlayedWave> expectedWaves;
            // Has to run on its own board and refill before the comparison: it changes both in
            // place and leaves them as the expected result. The callback copies each wave's board,
            // because the cascade goes on changing it.
            const std::int32_t expectedPoints = resolveMoveWaveByWave(
                board, refill, move, kMaxWaves,
                [&](const MarkGrid&, std::int32_t points, const Board& after) {
                    expectedWaves.push_back(PlayedWave{after, points});
                });
            std::vector<PlayedWave> waves;
            // Every second move is played without a list of waves, so both ways of calling play
            // are compared with the judge.
            ASSERT_EQ(position.play(move, movesPlayed % 2 == 0 ? &waves : nullptr), expectedPoints);
            // The move came from validMoves, so it has to score, in whichever order its two cells
            // were given.
            ASSERT_GT(expectedPoints, 0);
            ASSERT_EQ(position.board(), board) << "game " << game;
            ASSERT_EQ(cursorsOf(position.refill()), cursorsOf(refill)) << "game " << game;
            if (movesPlayed % 2 == 0) {
                ASSERT_EQ(waves.size(), expectedWaves.size());
                for (std::size_t w = 0; w < waves.size(); ++w) {
                    EXPECT_EQ(waves[w].board, expectedWaves[w].board) << "wave " << w;
                    EXPECT_EQ(waves[w].points, expectedWaves[w].points) << "wave " << w;
                }
            }
            ++movesPlayed;
        }
    }
    // Games may stop early for want of a valid move; this makes sure that enough moves were
    // compared for the test to mean something.
    EXPECT_GT(movesPlayed, 1000 / test_support::kSlowBuildDivisor);
}

TEST(Position, HandsOutEveryWaveOfALongCascadeAfterThoseAlreadyKept) {
    Position position(test_support::longCascadeBoard(), test_support::longCascadeRefill());
    // An entry already in the list, with points no wave here has, shows whether play appends or
    // overwrites.
    std::vector<PlayedWave> waves(1, PlayedWave{kQuietBoard, 99});
    EXPECT_EQ(position.play(test_support::kLongCascadeMove, &waves),
              3 * test_support::kLongCascadeWaves);
    ASSERT_EQ(waves.size(), 1u + test_support::kLongCascadeWaves);
    EXPECT_EQ(waves[0].board, kQuietBoard);
    EXPECT_EQ(waves[0].points, 99);
    for (std::size_t w = 1; w < waves.size(); ++w) {
        EXPECT_EQ(waves[w].points, 3) << "wave " << w;
    }
    // The last wave's board is the one after its stones have fallen and been refilled, which is
    // also where the position ends.
    EXPECT_EQ(waves.back().board, position.board());
    // Amounts to three stones dealt by column 0 for each wave.
    EXPECT_EQ(position.refill()[0].cursor, 3 * test_support::kLongCascadeWaves);
    EXPECT_FALSE(hasTriple(position.board()));
}

// The resolution leaves a scoreless exchange on the board; the position takes
// it back, since the judge ends the game there and the player may try another.
TEST(Position, AScorelessMoveChangesNothing) {
    RefillColumns refill = test_support::longCascadeRefill();
    // A cursor away from the start, so that one set back to 0 would be noticed.
    refill[3].cursor = 17;
    for (const Move& move :
         {Move{0, 0, 1, 0}, Move{2, 5, 2, 6}, Move{0, 0, 7, 7}, Move{4, 4, 4, 4}}) {
        ASSERT_FALSE(scores(kQuietBoard, move));
        Position position(kQuietBoard, refill);
        std::vector<PlayedWave> waves(2);
        EXPECT_EQ(position.play(move, &waves), 0);
        EXPECT_EQ(position.board(), kQuietBoard) << boardText(position.board());
        EXPECT_EQ(cursorsOf(position.refill()), cursorsOf(refill));
        // The two entries put in beforehand must neither be cleared nor joined by a wave.
        EXPECT_EQ(waves.size(), 2u);
        EXPECT_EQ(position.play(move), 0);
        EXPECT_EQ(position.board(), kQuietBoard);
    }
}

TEST(Position, ScoresAnExchangeOfCellsThatAreNotNeighbours) {
    // The 1 at the bottom left completes the top row's 1 1 _ when it takes the
    // place of the 3 there.
    const Board board =
        test_support::boardFromRows({"11341234", "23412341", "34123412", "41234123", "12341234",
                                     "23412341", "34123412", "41234123"});
    ASSERT_FALSE(hasTriple(board));
    Position position(board, test_support::longCascadeRefill());
    // Column 2 of row 0 holds a 3 and column 0 of row 4 a 1, so the top row begins 1 1 1 after the
    // exchange. The points are only bounded from below, as the stones that fall and are dealt may
    // score again.
    EXPECT_GE(position.play(Move{2, 0, 0, 4}), 3);
    EXPECT_NE(position.board(), board);
    EXPECT_FALSE(hasTriple(position.board()));
}

// A column that deals one colour for ever keeps three such stones on its top:
// the move throws the judge's message and leaves the position as it was, so
// that the player can still try another move.
TEST(Position, AnEndlessCascadeThrowsAndChangesNothing) {
    RefillColumns refill = test_support::longCascadeRefill();
    // Nine elements are chosen so that a cursor left unrestored shows: 3,000,000 leaves a
    // remainder of 3 on division by 9, and 5 + 3 = 8. With eight elements there is no remainder,
    // and the cursor would be back at 5 by itself.
    refill[0] = columnFromDigits("111111111", 5);  // 3,000,000 stones leave the cursor at 8
    refill[6].cursor = 200;
    Position position(test_support::longCascadeBoard(), refill);
    std::vector<PlayedWave> waves(1, PlayedWave{kQuietBoard, 7});
    std::string message;
    try {
        // If nothing is thrown, message stays empty and the comparison after the catch fails.
        position.play(test_support::kLongCascadeMove, &waves);
    } catch (const RuntimeException& error) {
        message = error.what();
    }
    EXPECT_EQ(message, endlessCascadeMessage(kMaxWaves));
    EXPECT_EQ(position.board(), test_support::longCascadeBoard());
    EXPECT_EQ(cursorsOf(position.refill()), cursorsOf(refill));
    // No wave of the abandoned cascade may stay in the caller's list, only the entry that was
    // there before.
    ASSERT_EQ(waves.size(), 1u);
    EXPECT_EQ(waves[0].points, 7);
    for (int c = 0; c < kBoardSize; ++c) {
        EXPECT_EQ(position.refill()[c].sequence, refill[c].sequence) << "column " << c;
    }
}

}  // namespace
}  // namespace glimmo
