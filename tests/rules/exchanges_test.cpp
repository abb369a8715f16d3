/*
 * Checks the fixed list of neighbour exchanges and the test whether one of them makes a triple.
 * The list is compared with the order and the pairs expected of it, then used on random boards,
 * where each answer is set against a full search of the exchanged board and all of them together
 * against hasValidMove.
 */
#include "rules/exchanges.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <tuple>

#include "rules/rules_test_support.h"
#include "rules/valid_move.h"

namespace glimmo {
namespace {

// A Move lists column before row. Each of the first seven cells in a row gives two exchanges, so
// the last cell's only one has index 14 and the next row starts at 15; in all 7 * 15 + 7 = 112
// pairs.
TEST(NeighbourExchanges, EveryPairOfNeighboursOnceInReadingOrder) {
    const NeighbourExchanges& moves = neighbourExchanges();
    // At the first cell the stone below comes before the one to the right; the
    // last cell of a row has only the one below, the bottom row only the right.
    EXPECT_EQ(moves[0], (Move{0, 0, 0, 1}));
    EXPECT_EQ(moves[1], (Move{0, 0, 1, 0}));
    EXPECT_EQ(moves[14], (Move{7, 0, 7, 1}));
    EXPECT_EQ(moves[15], (Move{0, 1, 0, 2}));
    EXPECT_EQ(moves[kNeighbourExchangeCount - 1], (Move{6, 7, 7, 7}));
    std::set<std::tuple<int, int, int, int>> seen;
    for (const Move& move : moves) {
        const int distance =
            std::abs(move.row1 - move.row2) + std::abs(move.column1 - move.column2);
        EXPECT_EQ(distance, 1);
        // Also rules out a pair listed in both directions, which the set below would count as two
        // different entries.
        EXPECT_TRUE(move.row2 >= move.row1 && move.column2 >= move.column1);
        seen.emplace(move.row1, move.column1, move.row2, move.column2);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kNeighbourExchangeCount));
}

TEST(ExchangeMakesTriple, AgreesWithATripleOnTheExchangedBoard) {
    std::mt19937 random(20261216);
    for (int round = 0; round < 2000 / test_support::kSlowBuildDivisor; ++round) {
        // The board starts without a triple, so one found after an exchange is due to that
        // exchange.
        Board board = test_support::randomBoardWithoutTriple(random);
        const Board before = board;
        bool any = false;
        for (const Move& move : neighbourExchanges()) {
            // A fresh copy for each move keeps the expected answer independent of what
            // exchangeMakesTriple does to the board it is given.
            Board exchanged = board;
            exchanged.exchange(move.row1, move.column1, move.row2, move.column2);
            ASSERT_EQ(exchangeMakesTriple(board, move), hasTriple(exchanged))
                << "round " << round << ": " << test_support::boardText(board);
            any = any || hasTriple(exchanged);
        }
        EXPECT_EQ(board, before);  // exchanged back
        EXPECT_EQ(any, hasValidMove(board)) << test_support::boardText(board);
    }
}

}  // namespace
}  // namespace glimmo
