// The generator's random numbers: the published reference values of SplitMix64
// and xoshiro256**, and draws below a bound that are uniform (a chi-square test
// on a fixed seed, so it never flakes yet catches a skew of about 1%).

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "gen/game_generator.h"
#include "gen/random_source.h"

namespace glimmo::gen {
namespace {

TEST(RandomSourceTest, SplitMix64GivesTheReferenceValues) {
    SplitMix64 random(1234567);
    for (const std::uint64_t expected : std::initializer_list<std::uint64_t>{
             6457827717110365317U, 3203168211198807973U, 9817491932198370423U, 4593380528125082431U,
             16408922859458223821U})
        EXPECT_EQ(random.next(), expected);
}

TEST(RandomSourceTest, XoshiroGivesTheReferenceValues) {
    Xoshiro256StarStar random(std::array<std::uint64_t, 4>{1, 2, 3, 4});
    for (const std::uint64_t expected : std::initializer_list<std::uint64_t>{
             11520U, 0U, 1509978240U, 1215971899390074240U, 1216172134540287360U,
             607988272756665600U, 16172922978634559625U, 8476171486693032832U,
             10595114339597558777U, 2904607092377533576U})
        EXPECT_EQ(random.next(), expected);
}

TEST(RandomSourceTest, SeedFillsTheStateFromSplitMix64) {
    SplitMix64 expand(99);
    std::array<std::uint64_t, 4> state{};
    for (std::uint64_t& word : state)
        word = expand.next();
    Xoshiro256StarStar seeded(99);
    Xoshiro256StarStar fromState(state);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(seeded.next(), fromState.next());
}

// Pearson's statistic of the counts against equal expectations.
double chiSquare(const std::vector<std::uint64_t>& counts, std::uint64_t draws) {
    const double expected = static_cast<double>(draws) / static_cast<double>(counts.size());
    double sum = 0;
    for (const std::uint64_t count : counts) {
        const double difference = static_cast<double>(count) - expected;
        sum += difference * difference / expected;
    }
    return sum;
}

// 3,000,000 colours: a colour 1% too frequent adds about 50 to the statistic,
// far above the 0.1% critical value for 5 degrees of freedom (20.52).
TEST(RandomSourceTest, ColoursAreUniformOverOneToSix) {
    constexpr std::uint64_t kDraws = 3000000;
    Xoshiro256StarStar random(20261216);
    std::vector<std::uint64_t> counts(kColourCount + 2, 0);  // 0 to 7
    for (std::uint64_t i = 0; i < kDraws; ++i) {
        const Colour colour = drawColour(random);
        ASSERT_GE(colour, 1);
        ASSERT_LE(colour, kColourCount);
        ++counts[colour];
    }
    const std::vector<std::uint64_t> inRange(counts.begin() + 1, counts.begin() + 1 + kColourCount);
    EXPECT_LT(chiSquare(inRange, kDraws), 20.52);
}

// Lengths of a small range (MIN-MAX 8-12 draws below 5): every value, uniform.
TEST(RandomSourceTest, SmallBoundsAreUniform) {
    for (const std::uint64_t bound : std::initializer_list<std::uint64_t>{1, 2, 5, 7}) {
        constexpr std::uint64_t kDraws = 700000;
        Xoshiro256StarStar random(bound);
        std::vector<std::uint64_t> counts(bound, 0);
        for (std::uint64_t i = 0; i < kDraws; ++i) {
            const std::uint64_t value = drawBelow(random, bound);
            ASSERT_LT(value, bound);
            ++counts[value];
        }
        // 0.1% critical values for bound - 1 degrees of freedom.
        const std::array<double, 7> critical{0, 10.83, 13.82, 16.27, 18.47, 20.52, 22.46};
        if (bound > 1) {
            EXPECT_LT(chiSquare(counts, kDraws), critical[bound - 1]) << "bound " << bound;
        }
    }
}

// With bound 3 * 2^62 a plain modulo would give values below 2^62 half the time
// instead of a third: only the rejection of raw values from 3 * 2^62 up keeps
// the draw fair.
TEST(RandomSourceTest, LargeBoundsRejectTheBiasedTail) {
    constexpr std::uint64_t kBound = 3 * (std::uint64_t{1} << 62);
    constexpr int kDraws = 30000;
    Xoshiro256StarStar random(7);
    int low = 0;
    for (int i = 0; i < kDraws; ++i)
        low += drawBelow(random, kBound) < (std::uint64_t{1} << 62) ? 1 : 0;
    EXPECT_NEAR(static_cast<double>(low) / kDraws, 1.0 / 3, 0.015);
}

TEST(RandomSourceTest, TheLargestBoundTakesEveryRawValue) {
    Xoshiro256StarStar random(5);
    Xoshiro256StarStar raw(5);
    const std::uint64_t largest = ~std::uint64_t{0};
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(drawBelow(random, largest), raw.next());
}

}  // namespace
}  // namespace glimmo::gen
