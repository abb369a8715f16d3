// A leap of n steps lands where n calls of next() do, for short leaps, leaps
// across the table's 4-bit groups and the lengths of whole refill lines.

#include <gtest/gtest.h>

#include <cstdint>

#include "gen/random_leap.h"
#include "gen/random_source.h"

namespace glimmo::gen {
namespace {

TEST(RandomLeapTest, ALeapLandsWhereItsStepsDo) {
    for (const std::uint64_t steps : {0, 1, 2, 3, 15, 16, 17, 255, 256, 2048, 2048 + 8, 80001}) {
        const XoshiroLeap leap(steps);
        for (const std::uint64_t seed : {1, 20261216}) {
            Xoshiro256StarStar random(seed);
            for (std::uint64_t i = 0; i < 7; ++i)
                random.next();  // a state of no special form
            const Xoshiro256StarStar::State start = random.state();
            for (std::uint64_t i = 0; i < steps; ++i)
                random.next();
            EXPECT_EQ(leap.apply(start), random.state()) << steps << " steps from seed " << seed;
        }
    }
}

}  // namespace
}  // namespace glimmo::gen
