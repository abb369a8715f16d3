#include "arena/sequential_pairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "arena/arena_plan.h"
#include "arena/game_result.h"

namespace glimmo::arena {
namespace {

constexpr SequentialTestSettings kSettings{0, 3, 0.05, 0.05};

ArenaPlan planOf(std::size_t games) {
    std::vector<Game> all;
    for (std::size_t g = 0; g < games; ++g) {
        all.push_back({"g" + std::to_string(g), "/games/g" + std::to_string(g) + ".txt"});
    }
    return makePlan(all, {{"a", "./a"}, {"b", "./b"}}, 5, {}, kSettings);
}

GameResult resultOf(const std::string& player, std::size_t game, std::int32_t points) {
    GameResult result;
    result.player = player;
    result.game = "g" + std::to_string(game);
    result.kind = record::GameEnd::MovesUsedUp;
    result.points = points;
    return result;
}

// B's points of each game: A scores 10, B 10 to 18, so that the test settles
// on "better" well before the games run out.
std::int32_t pointsOfB(std::size_t game) { return 10 + static_cast<std::int32_t>(game * 7 % 9); }

// Whatever order the games finish in (as many cores finish them), the test
// takes the pairs in game order: the same verdict at the same pair, and the
// games past it left out.
TEST(SequentialPairsTest, TheOrderOfFinishingChangesNothing) {
    const ArenaPlan plan = planOf(80);
    std::vector<GameResult> results;
    for (std::size_t game = 0; game < 80; ++game) {
        results.push_back(resultOf("a", game, 10));
        results.push_back(resultOf("b", game, pointsOfB(game)));
    }
    SequentialTest inOrder(kSettings);
    for (std::size_t game = 0; game < 80 && !inOrder.settled(); ++game) {
        inOrder.add(pointsOfB(game) - 10.0);
    }
    ASSERT_EQ(inOrder.verdict(), SequentialVerdict::Better);

    const char* given = std::getenv("GLIMMO_TEST_SEED");
    const unsigned seed =
        given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : 20261216u;
    std::cout << "seed " << seed << " (repeat with GLIMMO_TEST_SEED=" << seed << ")" << std::endl;
    std::mt19937 random(seed);
    for (int shuffle = 0; shuffle < 20; ++shuffle) {
        std::shuffle(results.begin(), results.end(), random);
        SequentialPairs pairs(plan);
        for (const GameResult& result : results) {
            pairs.note(result);
        }
        EXPECT_EQ(pairs.test().verdict(), inOrder.verdict());
        EXPECT_EQ(pairs.test().pairs(), inOrder.pairs());
        EXPECT_EQ(pairs.test().statistic(), inOrder.statistic());
    }
}

// A pair waits for every earlier one; games of other arenas, a result read
// twice (a shard's file read again) and games left out change nothing; a
// game's later result replaces the earlier, even once the game has entered.
TEST(SequentialPairsTest, PairsWaitForEveryEarlierOne) {
    const ArenaPlan plan = planOf(4);
    SequentialPairs pairs(plan, {true, false, true, true});
    pairs.note(resultOf("a", 2, 10));
    pairs.note(resultOf("b", 2, 13));
    EXPECT_EQ(pairs.test().pairs(), 0u);  // game 0 is not done
    pairs.note(resultOf("a", 0, 10));
    pairs.note(resultOf("c", 0, 99));  // no such player
    pairs.note(resultOf("b", 9, 99));  // no such game
    EXPECT_EQ(pairs.test().pairs(), 0u);
    pairs.note(resultOf("b", 0, 16));
    EXPECT_EQ(pairs.test().pairs(), 2u);  // game 1 is left out
    pairs.note(resultOf("b", 0, 16));     // read again
    pairs.note(resultOf("b", 1, 40));     // left out
    EXPECT_EQ(pairs.test().pairs(), 2u);
    EXPECT_DOUBLE_EQ(*pairs.test().mean(), 4.5);
    pairs.note(resultOf("b", 0, 40));  // game 0 played again
    EXPECT_EQ(pairs.test().pairs(), 2u);
    EXPECT_DOUBLE_EQ(*pairs.test().mean(), 16.5);
    pairs.forget(1, 2);  // game 2 to be played again: it waits
    EXPECT_EQ(pairs.test().pairs(), 1u);
    EXPECT_DOUBLE_EQ(*pairs.test().mean(), 30);
    pairs.note(resultOf("b", 2, 12));
    EXPECT_EQ(pairs.test().pairs(), 2u);
    EXPECT_DOUBLE_EQ(*pairs.test().mean(), 16);
}

// Whatever results a game had before, the test equals the one of each
// game's last result fed in order, the verdict among them.
TEST(SequentialPairsTest, LastResultsGiveTheTestOfTheLastResultsAlone) {
    const ArenaPlan plan = planOf(80);
    SequentialPairs replaced(plan);
    SequentialTest last(kSettings);
    // First every game of B scores 0 (the test settles on "not better"),
    // then each is played again and scores as pointsOfB.
    for (std::size_t game = 0; game < 80; ++game) {
        replaced.note(resultOf("a", game, 10));
        replaced.note(resultOf("b", game, 0));
    }
    ASSERT_EQ(replaced.test().verdict(), SequentialVerdict::NotBetter);
    for (std::size_t game = 0; game < 80; ++game) {
        replaced.note(resultOf("b", game, pointsOfB(game)));
        if (!last.settled()) {
            last.add(pointsOfB(game) - 10.0);
        }
    }
    EXPECT_EQ(replaced.test().verdict(), last.verdict());
    EXPECT_EQ(replaced.test().pairs(), last.pairs());
    EXPECT_EQ(replaced.test().statistic(), last.statistic());
}

}  // namespace
}  // namespace glimmo::arena
