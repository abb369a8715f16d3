/*
 * Checks how ranked players are grouped into bands by the confidence intervals of their
 * comparisons. bandsOf turns a ranking and a list of intervals into standings and comparisons and
 * hands both to rankingBands, which returns one band number for each place in the ranking. Numbers
 * start at 1 and go up by one where two neighbours are told apart.
 */
#include "arena/ranking_bands.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace glimmo::arena {
namespace {

struct Interval {
    const char* a;
    const char* b;
    std::optional<double> low;
    std::optional<double> high;
};

std::vector<std::size_t> bandsOf(const std::vector<std::string>& ranking,
                                 const std::vector<Interval>& intervals) {
    std::vector<PlayerStanding> standings;
    for (const auto& player : ranking) {
        // Just the name is filled in; the other fields of a standing keep their defaults.
        standings.emplace_back().player = player;
    }
    std::vector<PairComparison> comparisons;
    for (const Interval& interval : intervals) {
        PairComparison comparison;
        comparison.playerA = interval.a;
        comparison.playerB = interval.b;
        comparison.ciLow = interval.low;
        comparison.ciHigh = interval.high;
        comparisons.push_back(comparison);
    }
    return rankingBands(standings, comparisons);
}

// In the third case p/q is -9 to -1, clear of zero, so q opens band 2; q/r is -1 to 1, so r stays
// in it; r/s is 2 to 3, so s opens band 3. A bound exactly at zero still holds zero, as 0 to 4
// does.
TEST(RankingBandsTest, NeighboursWhoseIntervalHoldsZeroShareABand) {
    struct Case {
        const char* what;
        std::vector<Interval> intervals;
        std::vector<std::size_t> bands;
    };
    // Ranked p, q, r, s; only neighbours' intervals count, in either order.
    const Case cases[] = {
        {"every neighbour told apart",
         {{"p", "q", -9, -1}, {"q", "r", 1, 4}, {"r", "s", -3, -2}},
         {1, 2, 3, 4}},
        {"none told apart", {{"p", "q", -1, 1}, {"q", "r", 0, 4}, {"r", "s", -3, 0}}, {1, 1, 1, 1}},
        {"a band in the middle",
         {{"p", "q", -9, -1}, {"q", "r", -1, 1}, {"r", "s", 2, 3}},
         {1, 2, 2, 3}},
        {"p and r told apart do not split a band of neighbours",
         {{"p", "q", -2, 1}, {"q", "r", -1, 2}, {"p", "r", -9, -1}, {"r", "s", 5, 6}},
         {1, 1, 1, 2}},
        {"too few games for an interval, or no comparison, is no verdict",
         {{"p", "q", std::nullopt, std::nullopt}, {"r", "s", 1, 2}},
         {1, 1, 1, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bandsOf({"p", "q", "r", "s"}, c.intervals), c.bands) << c.what;
    }
    EXPECT_EQ(bandsOf({}, {}), std::vector<std::size_t>{});
}

}  // namespace
}  // namespace glimmo::arena
