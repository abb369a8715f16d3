/*
 * Checks the paired comparison of players, from the t quantile it rests on to its form in the JSON
 * report. A helper feeds literal game and point pairs through tallyResult, and the tests hand the
 * tallies to comparePlayers. Games are paired by number, and a difference is the second player's
 * points less the first's, so a win belongs to the second player. A pair without a shared game
 * yields no comparison, while a single shared game gives a mean but no interval.
 */
#include "arena/comparisons.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "arena/report_output.h"
#include "arena/student_t.h"

namespace glimmo::arena {
namespace {

// Published two-sided quantiles of Student's t.
TEST(StudentTTest, QuantilesMatchPublishedValues) {
    struct Case {
        double probability;
        double degrees;
        double quantile;
    };
    // The probability is cumulative: 0.975 leaves 2.5% above the quantile, which is what a
    // two-sided 95% interval needs.
    const Case cases[] = {
        {0.975, 1, 12.706204736174707}, {0.975, 2, 4.302652729911275},
        {0.975, 5, 2.570581836614740},  {0.975, 10, 2.228138851964938},
        {0.975, 30, 2.042272456301238}, {0.975, 1000, 1.962339080826},
        {0.995, 7, 3.499483297350},     {0.9, 3, 1.637744353696},
    };
    for (const Case& c : cases) {
        // The tolerance is relative, so 12.706 may be off by about 0.0000127 but 1.962 by only
        // about 0.000002.
        EXPECT_NEAR(studentTQuantile(c.probability, c.degrees), c.quantile, 1e-6 * c.quantile)
            << c.probability << " with " << c.degrees << " degrees";
    }
}

// Each game's points of the players in the order given, game numbers as names.
std::vector<PlayerTally> tallies(
    const std::vector<std::pair<std::string, std::vector<std::pair<std::uint32_t, std::int32_t>>>>&
        players) {
    std::vector<PlayerTally> result;
    for (const auto& [name, games] : players) {
        // This reference stays valid only until the next emplace_back, which may move the
        // elements, so each tally is filled completely before the next player is added.
        PlayerTally& tally = result.emplace_back();
        tally.standing.player = name;
        for (const auto& [game, points] : games) {
            std::string gameName = "g";
            gameName += std::to_string(game);
            tallyResult(tally, game,
                        GameResult{name, gameName, record::GameEnd::MovesUsedUp, "", 1, points});
        }
    }
    return result;
}

// The figures below were worked out apart from this code: the differences by
// hand, the t quantile by integrating the t density numerically and halving.
TEST(ComparisonsTest, EveryPairOnTheGamesBothPlayed) {
    // The player without games drops out of four of the ten possible pairs, leaving six. Listing
    // c's game 7 first shows that pairing goes by number and not by position.
    const auto players = tallies({
        {"a", {{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}, {6, 12}, {7, 9}}},
        {"b", {{1, 13}, {2, 18}, {3, 36}, {4, 40}, {5, 61}, {6, 15}}},
        {"nothing", {}},
        {"c", {{7, 100}, {1, 0}, {2, 21}, {3, 30}}},
        {"d", {{1, 5}}},
    });
    struct Expected {
        std::string a, b;
        std::size_t wins, losses, ties;
        double mean;
        std::optional<double> low, high;
    };
    // For a and b the differences are 3, -2, 6, 0, 11 and 3, which sum to 21 over 6 games: mean
    // 3.5, four wins, one loss, one tie. Their standard error is about 1.875, and times the
    // quantile 2.5706 for 5 degrees it gives the half width 4.8206.
    const Expected expected[] = {
        {"a", "b", 4, 1, 1, 3.5, -1.3205549394435394, 8.32055493944354},
        {"a", "c", 2, 1, 1, 20.5, -54.70388399806957, 95.70388399806957},
        {"a", "d", 0, 1, 0, -5.0, std::nullopt, std::nullopt},
        {"b", "c", 1, 2, 0, -5.333333333333333, -25.258120684700852, 14.591454018034188},
        {"b", "d", 0, 1, 0, -8.0, std::nullopt, std::nullopt},
        {"c", "d", 1, 0, 0, 5.0, std::nullopt, std::nullopt},
    };
    const auto comparisons = comparePlayers(players);
    ASSERT_EQ(comparisons.size(), std::size(expected));
    for (std::size_t i = 0; i < comparisons.size(); ++i) {
        const PairComparison& got = comparisons[i];
        const Expected& want = expected[i];
        SCOPED_TRACE(want.a + " against " + want.b);
        EXPECT_EQ(got.playerA, want.a);
        EXPECT_EQ(got.playerB, want.b);
        EXPECT_EQ(got.wins, want.wins);
        EXPECT_EQ(got.losses, want.losses);
        EXPECT_EQ(got.ties, want.ties);
        EXPECT_EQ(got.games, want.wins + want.losses + want.ties);
        EXPECT_NEAR(got.meanDifference.value(), want.mean, 1e-12);
        ASSERT_EQ(got.ciLow.has_value(), want.low.has_value());
        ASSERT_EQ(got.ciHigh.has_value(), want.high.has_value());
        if (want.low) {
            EXPECT_NEAR(*got.ciLow, *want.low, 1e-6);
            EXPECT_NEAR(*got.ciHigh, *want.high, 1e-6);
        }
    }
}

// Every difference is 3, so the spread is zero and both bounds must fall on the mean instead of
// being left out.
TEST(ComparisonsTest, EqualDifferencesGiveAnIntervalOfNoWidth) {
    const auto comparisons = comparePlayers(
        tallies({{"a", {{1, 3}, {2, 6}, {3, 9}}}, {"b", {{1, 6}, {2, 9}, {3, 12}}}}));
    ASSERT_EQ(comparisons.size(), 1u);
    EXPECT_EQ(comparisons[0].wins, 3u);
    EXPECT_EQ(comparisons[0].meanDifference, 3.0);
    EXPECT_EQ(comparisons[0].ciLow, 3.0);
    EXPECT_EQ(comparisons[0].ciHigh, 3.0);
}

TEST(ComparisonsTest, WrittenIntoTheJsonReport) {
    // Only game 1 is shared, so the mean is 13 - 10 = 3 and the missing bounds must appear as
    // null.
    const auto players = tallies({{"a", {{1, 10}, {2, 20}}}, {"b", {{1, 13}}}});
    std::ostringstream out;
    writeReport(rankPlayers(players, std::nullopt), ReportFormat::Json, out,
                comparePlayers(players));
    const auto json = nlohmann::json::parse(out.str());
    EXPECT_EQ(json["players"].size(), 2u);
    EXPECT_EQ(json["comparisons"], nlohmann::json::parse(R"([{
        "players": ["a", "b"], "mean_difference": 3.0, "ci_low": null, "ci_high": null,
        "method": "paired t-interval, 95%", "wins": 1, "losses": 0, "ties": 0}])"));
}

}  // namespace
}  // namespace glimmo::arena
