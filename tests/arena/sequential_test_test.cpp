#include "arena/sequential_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "arena/arena_error.h"

namespace glimmo::arena {
namespace {

// The standard normal's quantile, by halving on its distribution function.
double normalQuantile(double probability) {
    double low = -10;
    double high = 10;
    for (int i = 0; i < 100; ++i) {
        const double middle = (low + high) / 2;
        (0.5 * std::erfc(-middle / std::sqrt(2.0)) < probability ? low : high) = middle;
    }
    return low;
}

// A distribution of differences: a normal one, or a discrete one of given
// values and chances.
struct Differences {
    std::string name;
    double mean;
    double deviation;
    std::vector<double> values;  // empty: normal
    std::vector<double> chances;

    double draw(std::mt19937_64& random) const {
        if (values.empty()) {
            return std::normal_distribution<double>(mean, deviation)(random);
        }
        std::discrete_distribution<std::size_t> pick(chances.begin(), chances.end());
        return values[pick(random)];
    }
};

// Points come in threes: two games in five end level, most others a triple
// apart either way, and B's wins reach further than its losses (skewness about
// 0.5). `mean` lies between 0 and 1.02: the chances are a mixture of two.
Differences skewed(const std::string& name, double mean) {
    const std::vector<double> values = {-6, -3, 0, 3, 6, 9};
    const std::vector<double> atZero = {0.08, 0.25, 0.4, 0.16, 0.08, 0.03};
    const std::vector<double> above = {0.04, 0.18, 0.4, 0.21, 0.12, 0.05};  // mean 1.02
    const double share = mean / 1.02;
    std::vector<double> chances;
    for (std::size_t i = 0; i < values.size(); ++i) {
        chances.push_back((1 - share) * atZero[i] + share * above[i]);
    }
    double drawnMean = 0;
    double squares = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        drawnMean += chances[i] * values[i];
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        squares += chances[i] * (values[i] - drawnMean) * (values[i] - drawnMean);
    }
    return {name, drawnMean, std::sqrt(squares), values, chances};
}

struct Outcome {
    std::size_t wrong = 0;
    std::size_t unsettled = 0;
    double meanPairs = 0;
};

// Runs the test `runs` times on fresh differences, each run offered at most
// `cap` pairs; `wrongVerdict` is the verdict that is an error for this mean.
Outcome simulate(const SequentialTestSettings& settings, const Differences& differences,
                 SequentialVerdict wrongVerdict, int runs, std::size_t cap,
                 std::mt19937_64& random) {
    Outcome outcome;
    double pairs = 0;
    for (int run = 0; run < runs; ++run) {
        SequentialTest test(settings);
        while (!test.settled() && test.pairs() < cap) {
            test.add(differences.draw(random));
        }
        outcome.wrong += test.verdict() == wrongVerdict ? 1 : 0;
        outcome.unsettled += test.settled() ? 0 : 1;
        pairs += static_cast<double>(test.pairs());
    }
    outcome.meanPairs = pairs / runs;
    return outcome;
}

unsigned long long testSeed() {
    const char* given = std::getenv("GLIMMO_TEST_SEED");
    return given != nullptr ? std::strtoull(given, nullptr, 10) : 20261216;
}

// Differences drawn exactly at D0 and at D1: the wrong verdicts stay within
// alpha and beta, with a margin of four standard errors of a rate measured
// over the runs (at 0.05 over 2000 runs: 0.0195), and the test needs on average at most 60% of the
// pairs of a fixed-size one-sided test with the same error rates (which knows the true deviations:
// n = ((z(1-alpha) s0 + z(1-beta) s1) / (D1 - D0))^2).
TEST(SequentialTestTest, ErrorRatesHoldAndFewerPairsThanAFixedTest) {
    const unsigned long long seed = testSeed();
    std::cout << "seed " << seed << " (repeat with GLIMMO_TEST_SEED=" << seed << ")" << std::endl;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 random(seed);
    constexpr int kRuns = 2000;
    struct Case {
        SequentialTestSettings settings;
        Differences atD0;
        Differences atD1;
    };
    const Case cases[] = {
        {{0, 1, 0.05, 0.05}, {"normal at D0", 0, 3, {}, {}}, {"normal at D1", 1, 3, {}, {}}},
        {{10, 12, 0.05, 0.1}, {"normal at D0", 10, 9, {}, {}}, {"normal at D1", 12, 9, {}, {}}},
        {{0, 1, 0.05, 0.05}, skewed("skewed at D0", 0), skewed("skewed at D1", 1)},
    };
    for (const Case& c : cases) {
        const double fixedPairs =
            std::pow((normalQuantile(1 - c.settings.alpha) * c.atD0.deviation +
                      normalQuantile(1 - c.settings.beta) * c.atD1.deviation) /
                         (c.settings.d1 - c.settings.d0),
                     2);
        const auto cap = static_cast<std::size_t>(20 * fixedPairs);
        for (const auto& [differences, wrongVerdict, rate] :
             {std::tuple{c.atD0, SequentialVerdict::Better, c.settings.alpha},
              std::tuple{c.atD1, SequentialVerdict::NotBetter, c.settings.beta}}) {
            SCOPED_TRACE(differences.name + ", D0 " + std::to_string(c.settings.d0) + ", D1 " +
                         std::to_string(c.settings.d1));
            ASSERT_NEAR(differences.mean,
                        differences.name.ends_with("D0") ? c.settings.d0 : c.settings.d1, 1e-12);
            const Outcome outcome =
                simulate(c.settings, differences, wrongVerdict, kRuns, cap, random);
            const double margin = 4 * std::sqrt(rate * (1 - rate) / kRuns);
            const double wrongRate = static_cast<double>(outcome.wrong) / kRuns;
            std::cout << differences.name << " (D0 " << c.settings.d0 << ", D1 " << c.settings.d1
                      << "): wrong " << wrongRate << " (bound " << rate << " + " << margin
                      << "), mean pairs " << outcome.meanPairs << " of a fixed "
                      << std::ceil(fixedPairs) << " (" << outcome.meanPairs / fixedPairs << ")"
                      << std::endl;
            EXPECT_LE(wrongRate, rate + margin);
            EXPECT_LE(outcome.meanPairs, 0.6 * fixedPairs);
            EXPECT_EQ(outcome.unsettled, 0u);
        }
    }
}

// Differences without spread: each settles in the minimum of pairs on the side
// its one value lies, or never when that value lies midway between D0 and D1.
TEST(SequentialTestTest, DifferencesWithoutSpread) {
    struct Case {
        const char* what;
        SequentialTestSettings settings;
        double difference;
        SequentialVerdict verdict;
        std::size_t pairs;  // the pairs taken out of 1000 offered
    };
    const Case cases[] = {
        {"two copies of one player",
         {0, 5, 0.05, 0.05},
         0,
         SequentialVerdict::NotBetter,
         kMinimumSettlingPairs},
        {"two copies, strict error rates",
         {0, 5, 0.001, 0.001},
         0,
         SequentialVerdict::NotBetter,
         kMinimumSettlingPairs},
        {"B errs at once in every game, A scores 30",
         {0, 3, 0.05, 0.05},
         -30,
         SequentialVerdict::NotBetter,
         kMinimumSettlingPairs},
        {"A errs at once in every game, B scores 30",
         {0, 3, 0.05, 0.05},
         30,
         SequentialVerdict::Better,
         kMinimumSettlingPairs},
        {"always a triple more, just past midway",
         {0, 5, 0.05, 0.05},
         3,
         SequentialVerdict::Better,
         kMinimumSettlingPairs},
        {"always midway", {0, 6, 0.05, 0.05}, 3, SequentialVerdict::NotSettled, 1000},
        {"always at D0 below 0",
         {-6, 6, 0.05, 0.05},
         -6,
         SequentialVerdict::NotBetter,
         kMinimumSettlingPairs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SequentialTest test(c.settings);
        for (int pair = 0; pair < 1000; ++pair) {
            test.add(c.difference);
        }
        EXPECT_EQ(test.verdict(), c.verdict);
        EXPECT_EQ(test.pairs(), c.pairs);
        EXPECT_TRUE(std::isfinite(test.statistic()));
        EXPECT_EQ(test.mean(), c.difference);
        EXPECT_EQ(test.intervalLow(), c.difference);
        EXPECT_EQ(test.intervalHigh(), c.difference);
    }
}

// A clearly better B whose differences lean left (now and then a game where it
// gains nothing over A): the correction for skewness never turns a large mean
// against H1.
TEST(SequentialTestTest, ClearlyBetterWithALeftTail) {
    SequentialTest test({0, 3, 0.05, 0.05});
    for (int pair = 0; test.pairs() < 200 && !test.settled(); ++pair) {
        test.add(pair % 7 == 3 ? 0 : 40 + 3 * (pair % 4));
    }
    EXPECT_EQ(test.verdict(), SequentialVerdict::Better);
    EXPECT_EQ(test.pairs(), kMinimumSettlingPairs);
}

// The statistic, the bounds and the interval after a few pairs, worked out by
// hand. Differences 1, 4, 7 (mean 4, variance 9, no skew), D0 0, D1 2:
// t0 = 4 sqrt(3 / 9), t1 = 2 sqrt(3 / 9), (t0^2 - t1^2) / 2 = 2.
TEST(SequentialTestTest, FiguresOfAFewPairs) {
    SequentialTest test({0, 2, 0.05, 0.1});
    EXPECT_EQ(test.mean(), std::nullopt);
    EXPECT_EQ(test.statistic(), 0);
    test.add(1);
    EXPECT_EQ(test.intervalLow(), std::nullopt);
    test.add(4);
    test.add(7);
    EXPECT_EQ(test.verdict(), SequentialVerdict::NotSettled);
    EXPECT_DOUBLE_EQ(*test.mean(), 4);
    EXPECT_DOUBLE_EQ(test.statistic(), 2);
    EXPECT_DOUBLE_EQ(test.lowerBound(), std::log(0.1 / 0.95));
    EXPECT_DOUBLE_EQ(test.upperBound(), std::log(0.9 / 0.05));
    // t(0.975, 2) = 4.302652729911275, standard error sqrt(9 / 3).
    EXPECT_NEAR(*test.intervalHigh() - 4, 4.302652729911275 * std::sqrt(3.0), 1e-9);
    EXPECT_NEAR(4 - *test.intervalLow(), 4.302652729911275 * std::sqrt(3.0), 1e-9);

    // Differences 1, 3, 8: mean 4, variance 13, third central moment 12; each
    // distance x to D takes 12 / (6 * 13 * 3) = 2/39, a x^2 and a^2 x^3 / 3
    // with a = 12 / (3 * 169) = 4/169; x = 4 lies past the standard deviation
    // sqrt(13), whose correction it takes.
    SequentialTest skewed({0, 2, 0.05, 0.1});
    for (const double difference : {1, 3, 8}) {
        skewed.add(difference);
    }
    const double a = 4.0 / 169;
    const double s = std::sqrt(13.0);
    const double t0 = (4 + 2.0 / 39 + a * s * s + a * a * s * s * s / 3) * std::sqrt(3.0 / 13);
    const double t1 = (2 + 2.0 / 39 + a * 4 + a * a * 8 / 3) * std::sqrt(3.0 / 13);
    EXPECT_NEAR(skewed.statistic(), (t0 * t0 - t1 * t1) / 2, 1e-12);
}

TEST(SequentialTestTest, SettingsAreParsedAndChecked) {
    EXPECT_EQ(settingText(10), "10");
    EXPECT_EQ(settingText(0.05), "0.05");
    EXPECT_EQ(settingText(-2.5), "-2.5");
    EXPECT_EQ(parseSequentialTest("0,5", 0.05, 0.1), (SequentialTestSettings{0, 5, 0.05, 0.1}));
    EXPECT_EQ(parseSequentialTest("-2.5,1e1", 0.01, 0.2),
              (SequentialTestSettings{-2.5, 10, 0.01, 0.2}));
    struct Bad {
        std::string bounds;
        double alpha;
        double beta;
    };
    const Bad bad[] = {{"5", 0.05, 0.05},    {"5,5", 0.05, 0.05},   {"6,5", 0.05, 0.05},
                       {"0,", 0.05, 0.05},   {",1", 0.05, 0.05},    {"0,1,2", 0.05, 0.05},
                       {"0,+1", 0.05, 0.05}, {"0,inf", 0.05, 0.05}, {"0,nan", 0.05, 0.05},
                       {"0,1", 0, 0.05},     {"0,1", 0.05, 0.5},    {"0,1", -0.1, 0.05}};
    for (const Bad& b : bad) {
        EXPECT_THROW(parseSequentialTest(b.bounds, b.alpha, b.beta), ArenaError)
            << b.bounds << " " << b.alpha << " " << b.beta;
    }
}

}  // namespace
}  // namespace glimmo::arena
