#include "rules/valid_move.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rules/rules_test_support.h"
#include "rules/valid_move_oracle.h"

namespace glimmo {
namespace {

using oracle::Exchange;
using test_support::boardFromRows;

std::vector<Exchange> validExchanges(const Board& board) {
    std::vector<Exchange> valid;
    for (const Exchange& exchange : oracle::allExchanges()) {
        if (oracle::exchangeIsValid(board, exchange)) {
            valid.push_back(exchange);
        }
    }
    return valid;
}

struct SearchCase {
    const char* name;
    test_support::BoardRows rows;
    std::vector<Exchange> valid;  // every valid exchange, in scan order
};

class KnownBoards : public ::testing::TestWithParam<SearchCase> {};

TEST_P(KnownBoards, FindExactlyTheListedExchanges) {
    const SearchCase& search = GetParam();
    const Board board = boardFromRows(search.rows);
    ASSERT_FALSE(hasTriple(board));
    const std::vector<Exchange> valid = validExchanges(board);
    ASSERT_EQ(valid.size(), search.valid.size());
    for (std::size_t i = 0; i < valid.size(); ++i) {
        EXPECT_EQ(valid[i].row, search.valid[i].row);
        EXPECT_EQ(valid[i].column, search.valid[i].column);
        EXPECT_EQ(valid[i].vertical, search.valid[i].vertical);
    }
    EXPECT_EQ(hasValidMove(board), !search.valid.empty());
    EXPECT_EQ(oracle::hasValidMove(board), !search.valid.empty());
}

INSTANTIATE_TEST_SUITE_P(
    ValidMoveSearch, KnownBoards,
    ::testing::Values(SearchCase{"NoValidMove",
                                 {"12341234", "23412341", "34123412", "41234123", "12341234",
                                  "23412341", "34123412", "41234123"},
                                 {}},
                      SearchCase{"TopLeftCornerMovingUp",
                                 {"12241234", "23412341", "34123412", "41234123", "12341234",
                                  "23412341", "34123412", "41234123"},
                                 {{0, 0, true}}},
                      SearchCase{"BottomRightCornerMovingDown",
                                 {"12341234", "23412341", "34123412", "41234123", "12341234",
                                  "23412341", "34123412", "41234223"},
                                 {{6, 7, true}}},
                      SearchCase{"BottomRowMovingRightIntoAColumn",
                                 {"12341234", "23412341", "34123412", "41234123", "12341234",
                                  "23412311", "34123412", "41234123"},
                                 {{7, 5, false}}},
                      SearchCase{"RowsDoNotContinueIntoTheNextRow",
                                 {"12341234", "33412341", "34123412", "41234123", "12341234",
                                  "23412341", "34123412", "41234123"},
                                 {{0, 2, true}}}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// Every pattern of every exchange, alone on an empty board: the two pattern
// cells and the stone that arrives hold colour 1, the stone that leaves holds 2.
// The search must find each one, wherever it lies against the board's edges.
TEST(ValidMoveSearch, FindsEveryPatternOfEveryExchangeAlone) {
    int patterns = 0;
    for (const Exchange& exchange : oracle::allExchanges()) {
        const oracle::ExchangePatterns all = oracle::patternsOf(exchange);
        for (int intoSecond = 0; intoSecond < 2; ++intoSecond) {
            const auto& list = intoSecond != 0 ? all.intoSecond : all.intoFirst;
            const oracle::Cell from = intoSecond != 0 ? exchange.first() : exchange.second();
            const oracle::Cell into = intoSecond != 0 ? exchange.second() : exchange.first();
            for (const oracle::Pattern& pattern : list) {
                if (!oracle::onBoard(pattern))
                    continue;
                Board board;
                board.set(pattern.first.row, pattern.first.column, 1);
                board.set(pattern.second.row, pattern.second.column, 1);
                board.set(from.row, from.column, 1);
                board.set(into.row, into.column, 2);
                ASSERT_TRUE(oracle::hasValidMove(board));
                EXPECT_TRUE(hasValidMove(board)) << test_support::boardText(board);
                ++patterns;
            }
        }
    }
    EXPECT_GT(patterns, 112 * 4);  // at least four of the eight fit on the board
}

// On an empty board every pattern holds two cells equal to the arriving colour,
// but that colour is 0.
TEST(ValidMoveSearch, EmptyCellsNeverCompleteAPattern) {
    const Board empty;
    EXPECT_FALSE(hasValidMove(empty));
    EXPECT_FALSE(oracle::hasValidMove(empty));
}

enum class BoardKind { WithoutTriple, NearlyBlocked, AnyColours, MostlyEmpty };

Board randomBoard(BoardKind kind, std::mt19937& random) {
    if (kind == BoardKind::WithoutTriple) {
        return test_support::randomBoardWithoutTriple(random);
    }
    if (kind == BoardKind::NearlyBlocked) {
        // The board without a valid move with one to three cells changed: about
        // as many of these have a valid move as have none.
        Board board = boardFromRows({"12341234", "23412341", "34123412", "41234123", "12341234",
                                     "23412341", "34123412", "41234123"});
        std::uniform_int_distribution<int> cell(0, kCellCount - 1);
        std::uniform_int_distribution<int> colour(0, kColourCount);
        std::uniform_int_distribution<int> changes(1, 3);
        for (int n = changes(random); n > 0; --n) {
            const int at = cell(random);
            board.set(at / kBoardSize, at % kBoardSize, static_cast<Colour>(colour(random)));
        }
        return board;
    }
    // Mostly empty boards of two colours hold few, scattered patterns, many of
    // them against an edge; boards of colours 0 to 6 hold triples and zeros.
    std::uniform_int_distribution<int> anyColour(0, kColourCount);
    std::uniform_int_distribution<int> sparse(0, 7);
    Board board;
    for (int r = 0; r < kBoardSize; ++r) {
        for (int c = 0; c < kBoardSize; ++c) {
            int colour = 0;
            if (kind == BoardKind::AnyColours) {
                colour = anyColour(random);
            } else {
                const int draw = sparse(random);
                colour = draw < 2 ? draw + 1 : 0;
            }
            board.set(r, c, static_cast<Colour>(colour));
        }
    }
    return board;
}

TEST(ValidMoveSearch, AgreesWithThePatternScanOnRandomBoards) {
    const int boardsPerKind = 20000 / test_support::kSlowBuildDivisor;
    std::mt19937 random(20261215);
    int withValidMove = 0;
    int withoutValidMove = 0;
    for (BoardKind kind : {BoardKind::WithoutTriple, BoardKind::NearlyBlocked,
                           BoardKind::AnyColours, BoardKind::MostlyEmpty}) {
        for (int i = 0; i < boardsPerKind; ++i) {
            const Board board = randomBoard(kind, random);
            const bool expected = oracle::hasValidMove(board);
            ASSERT_EQ(hasValidMove(board), expected)
                << "kind " << static_cast<int>(kind) << ": " << test_support::boardText(board);
            (expected ? withValidMove : withoutValidMove) += 1;
        }
    }
    // Both answers must occur often, or the comparison proves little.
    EXPECT_GT(withValidMove, boardsPerKind / 10);
    EXPECT_GT(withoutValidMove, boardsPerKind / 10);
}

}  // namespace
}  // namespace glimmo
