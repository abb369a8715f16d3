// The generator's quick board search (a board given up at its first triple, its
// remaining colours drawn unseen) and its refill lines cut to the colours a
// game deals give exactly the games of the plain published algorithm, and leave
// the stream exactly where it leaves it, also where a raw value is rejected.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "gen/game_generator.h"
#include "gen/random_source.h"
#include "rules/valid_move.h"
#include "support/rejected_draw.h"

namespace glimmo::gen {
namespace {

constexpr std::size_t kWholeLines = std::numeric_limits<std::size_t>::max();

// The published algorithm as plainly as it is told: 64 colours, dropped whole
// while they hold a triple or no scoring exchange; then each line's length (for
// a range) and its colours.
GeneratedGame plainNext(Xoshiro256StarStar& random, RefillLength length) {
    GeneratedGame game;
    do {
        for (int row = 0; row < kBoardSize; ++row)
            for (int column = 0; column < kBoardSize; ++column)
                game.board.set(row, column, drawColour(random));
    } while (hasTriple(game.board) || !hasValidMove(game.board));
    for (RefillColumn& column : game.refill) {
        std::uint64_t size = length.minimum;
        if (length.maximum > length.minimum)
            size += drawBelow(random, length.maximum - length.minimum + 1);
        column.sequence.resize(size);
        for (Colour& colour : column.sequence)
            colour = drawColour(random);
    }
    return game;
}

// Plays `games` games from the state both ways and compares games and
// streams. The generator takes them in turn whole, in two halves with lines cut
// to `kept` colours, and as a board whose lines are skipped and drawn later
// from the stream's state before them.
void expectThePlainGames(const Xoshiro256StarStar::State& state, RefillLength length, int games,
                         std::size_t kept) {
    GameGenerator generator(state, length);
    Xoshiro256StarStar plain(state);
    for (int i = 0; i < games; ++i) {
        const GeneratedGame expected = plainNext(plain, length);
        GeneratedGame game;
        const bool halves = i % 3 != 0;
        if (i % 3 == 0) {
            game = generator.next();
        } else if (i % 3 == 1) {
            game.board = generator.nextBoard();
            generator.nextRefill(game.refill, kept);
        } else {
            game.board = generator.nextBoard();
            GameGenerator later(generator.state(), length);
            generator.skipRefill();
            later.nextRefill(game.refill, kept);
            ASSERT_EQ(later.state(), generator.state()) << "game " << i;
        }
        ASSERT_EQ(game.board, expected.board) << "game " << i;
        for (int c = 0; c < kBoardSize; ++c) {
            std::vector<Colour> lines = expected.refill[c].sequence;
            if (halves && lines.size() > kept)
                lines.resize(kept);
            ASSERT_EQ(game.refill[c].sequence, lines) << "game " << i << ", line " << c + 1;
            ASSERT_EQ(game.refill[c].cursor, 0);
        }
        ASSERT_EQ(generator.state(), plain.state()) << "game " << i;
    }
}

const std::vector<RefillLength> kLengths{{256, 256}, {8, 8}, {8, 300}, {1000, 1000}};

TEST(BoardSearchTest, GamesAndTheStreamFollowThePlainAlgorithm) {
    for (const RefillLength& length : kLengths) {
        for (const std::uint64_t seed : {std::uint64_t{0}, std::uint64_t{20261216}}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", lengths " << length.minimum
                                            << "-" << length.maximum);
            expectThePlainGames(Xoshiro256StarStar(seed).state(), length, 200, 256);
        }
    }
}

// A rejected raw value at every 23rd step of the first games' draws: in boards
// looked at, in the unseen rest of dropped boards, in the lengths of lines and
// in their colours, kept or cut.
TEST(BoardSearchTest, RejectedRawValuesAreDrawnAgainWhereverTheyFall) {
    for (std::uint64_t step = 0; step < 6000; step += 23) {
        const Xoshiro256StarStar::State state = test_support::stateRejectingDraw(step, step);
        Xoshiro256StarStar check(state);
        for (std::uint64_t i = 0; i < step; ++i)
            check.next();
        ASSERT_EQ(check.next(), std::numeric_limits<std::uint64_t>::max());
        for (const RefillLength& length : {RefillLength{256, 256}, RefillLength{8, 300}}) {
            SCOPED_TRACE(testing::Message() << "rejected value at step " << step << ", lengths "
                                            << length.minimum << "-" << length.maximum);
            expectThePlainGames(state, length, 3, 100);
        }
    }
}

TEST(BoardSearchTest, AGeneratorGoesOnFromItsState) {
    GameGenerator generator(5, {8, 40});
    generator.next();
    GameGenerator resumed(generator.state(), generator.length());
    for (int i = 0; i < 5; ++i) {
        const GeneratedGame expected = generator.next();
        const GeneratedGame game = resumed.next();
        EXPECT_EQ(game.board, expected.board);
        for (int c = 0; c < kBoardSize; ++c)
            EXPECT_EQ(game.refill[c].sequence, expected.refill[c].sequence);
    }
    EXPECT_THROW(GameGenerator(Xoshiro256StarStar::State{}, {}), std::invalid_argument);
    EXPECT_THROW(GameGenerator(generator.state(), {20, 10}), std::invalid_argument);
}

}  // namespace
}  // namespace glimmo::gen
