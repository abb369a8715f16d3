// Random play: from many seeded random boards without a triple, play random
// scoring and non-scoring exchanges and check after every move what must always
// hold. The result of every move is also compared with a plain model of the
// rules written for this test.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <random>
#include <vector>

#include "driver/runtime_exception.h"
#include "rules/resolve.h"
#include "rules/rules_test_support.h"
#include "rules/valid_move.h"
#include "rules/valid_move_oracle.h"

namespace glimmo {
namespace {

struct ModelResult {
    bool endless = false;  // the cascade came back to an earlier state
    std::int32_t points = 0;
    Board board;
    std::array<int, kBoardSize> stonesLost{};  // per column, over all waves
};

struct CascadeState {
    Board board;
    std::array<std::uint8_t, kBoardSize> cursors;

    friend bool operator==(const CascadeState&, const CascadeState&) = default;
};

CascadeState stateOf(const Board& board, const RefillColumns& refill) {
    CascadeState state{board, {}};
    for (int c = 0; c < kBoardSize; ++c)
        state.cursors[c] = refill[c].cursor;
    return state;
}

// The rules as a player would tell them: exchange; while some window is a
// triple, score 3 for each, take the stones of all of them away, let the rest
// fall and deal new stones from the top, the first dealt landing lowest. A
// cascade that returns to a board and cursors it had before never ends.
ModelResult playModel(Board board, RefillColumns refill, const Move& move) {
    ModelResult result;
    board.exchange(move.row1, move.column1, move.row2, move.column2);
    std::vector<CascadeState> seen;
    for (;;) {
        const CascadeState state = stateOf(board, refill);
        if (std::find(seen.begin(), seen.end(), state) != seen.end()) {
            result.endless = true;
            break;
        }
        seen.push_back(state);
        if (seen.size() > 10000) {
            ADD_FAILURE() << "the model's cascade neither ends nor repeats";
            break;
        }
        bool gone[kBoardSize][kBoardSize] = {};
        int triples = 0;
        for (const Window& window : allWindows()) {
            if (!isTriple(board, window))
                continue;
            ++triples;
            for (int i = 0; i < 3; ++i) {
                gone[window.row + (window.vertical ? i : 0)]
                    [window.column + (window.vertical ? 0 : i)] = true;
            }
        }
        if (triples == 0)
            break;
        result.points += 3 * triples;
        for (int c = 0; c < kBoardSize; ++c) {
            std::vector<Colour> bottomUp;
            for (int r = kBoardSize - 1; r >= 0; --r) {
                if (!gone[r][c])
                    bottomUp.push_back(board.at(r, c));
            }
            const int lost = kBoardSize - static_cast<int>(bottomUp.size());
            result.stonesLost[c] += lost;
            for (int i = 0; i < lost; ++i)
                bottomUp.push_back(takeStone(refill[c]));
            for (int i = 0; i < kBoardSize; ++i)
                board.set(kBoardSize - 1 - i, c, bottomUp[i]);
        }
    }
    result.board = board;
    return result;
}

RefillColumns randomRefill(std::mt19937& random) {
    std::uniform_int_distribution<int> colour(1, kColourCount);
    std::uniform_int_distribution<int> shortLength(8, 20);
    std::uniform_int_distribution<int> kind(0, 9);
    RefillColumns refill;
    for (RefillColumn& column : refill) {
        const int pick = kind(random);
        const int length = pick == 0 ? 256 : pick == 1 ? 300 : shortLength(random);
        for (int i = 0; i < length; ++i)
            column.sequence.push_back(static_cast<Colour>(colour(random)));
        column.cursor = static_cast<std::uint8_t>(random() % std::min(length, kDealtColourCount));
    }
    return refill;
}

Move randomMove(std::mt19937& random) {
    std::uniform_int_distribution<int> place(0, kBoardSize - 1);
    return Move{static_cast<std::uint8_t>(place(random)), static_cast<std::uint8_t>(place(random)),
                static_cast<std::uint8_t>(place(random)), static_cast<std::uint8_t>(place(random))};
}

Move moveOf(const oracle::Exchange& exchange) {
    const oracle::Cell second = exchange.second();
    return Move{static_cast<std::uint8_t>(exchange.column), static_cast<std::uint8_t>(exchange.row),
                static_cast<std::uint8_t>(second.column), static_cast<std::uint8_t>(second.row)};
}

// Stones a column dealt between two cursor positions, modulo its period.
int dealtModuloPeriod(const RefillColumn& column, std::uint8_t before) {
    const int period = std::min<int>(static_cast<int>(column.sequence.size()), kDealtColourCount);
    return (column.cursor - before + period) % period;
}

TEST(RandomPlay, InvariantsHoldAfterEveryMove) {
    const int games = 2000 / test_support::kSlowBuildDivisor;
    constexpr int kMovesPerGame = 30;
    std::mt19937 random(4242);
    RefillColumns scratchRefill;
    int movesPlayed = 0;
    int scoringMoves = 0;
    int gamesWithoutValidMove = 0;
    int endlessCascades = 0;

    for (int game = 0; game < games; ++game) {
        Board board = test_support::randomBoardWithoutTriple(random);
        RefillColumns refill = randomRefill(random);
        for (int turn = 0; turn < kMovesPerGame; ++turn) {
            // Every exchange of neighbours, played on a copy.
            std::vector<Move> scoring;
            for (const oracle::Exchange& exchange : oracle::allExchanges()) {
                Board scratch = board;
                scratchRefill = refill;
                // A bound of 100 waves is plenty here: a throw means the first
                // wave found a triple, so the exchange scores.
                bool scores = false;
                try {
                    scores =
                        resolveMoveWithinWaves(scratch, scratchRefill, moveOf(exchange), 100) > 0;
                } catch (const RuntimeException&) {
                    scores = true;
                }
                if (scores) {
                    scoring.push_back(moveOf(exchange));
                }
            }
            ASSERT_EQ(hasValidMove(board), !scoring.empty()) << test_support::boardText(board);
            if (scoring.empty()) {
                ++gamesWithoutValidMove;
                break;
            }

            const Move move =
                random() % 2 == 0 ? scoring[random() % scoring.size()] : randomMove(random);
            Board exchanged = board;
            exchanged.exchange(move.row1, move.column1, move.row2, move.column2);
            const ModelResult expected = playModel(board, refill, move);
            std::array<std::uint8_t, kBoardSize> cursorsBefore{};
            for (int c = 0; c < kBoardSize; ++c)
                cursorsBefore[c] = refill[c].cursor;

            if (expected.endless) {
                // The judge gives up on such a move at the wave bound and the game
                // ends there; a lower bound shows the same here in less time.
                EXPECT_THROW(resolveMoveWithinWaves(board, refill, move, 1000), RuntimeException);
                ++endlessCascades;
                break;
            }
            const std::int32_t points = resolveMove(board, refill, move);
            ++movesPlayed;
            scoringMoves += points > 0 ? 1 : 0;

            SCOPED_TRACE(::testing::Message() << "game " << game << ", turn " << turn);
            ASSERT_EQ(points, expected.points);
            ASSERT_EQ(board, expected.board) << test_support::boardText(board);
            EXPECT_FALSE(hasTriple(board));
            EXPECT_TRUE(std::all_of(board.cells().begin(), board.cells().end(), [](Colour colour) {
                return colour >= 1 && colour <= kColourCount;
            }));
            EXPECT_EQ(points % 3, 0);
            EXPECT_EQ(points == 0, !hasTriple(exchanged));
            if (points == 0) {
                EXPECT_EQ(board, exchanged);
            }
            for (int c = 0; c < kBoardSize; ++c) {
                const int period =
                    std::min<int>(static_cast<int>(refill[c].sequence.size()), kDealtColourCount);
                EXPECT_EQ(dealtModuloPeriod(refill[c], cursorsBefore[c]),
                          expected.stonesLost[c] % period)
                    << "column " << c;
                EXPECT_LT(refill[c].cursor, refill[c].sequence.size());
            }
        }
    }
    // The run must have exercised both outcomes of a move.
    EXPECT_GT(scoringMoves, movesPlayed / 4);
    EXPECT_GT(movesPlayed - scoringMoves, movesPlayed / 10);
    std::cout << "[ info     ] " << games << " games, " << movesPlayed << " moves, " << scoringMoves
              << " scoring, " << gamesWithoutValidMove << " ended without a valid move, "
              << endlessCascades << " in an endless cascade\n";
}

}  // namespace
}  // namespace glimmo
