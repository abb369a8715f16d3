/*
 * Renders one sequential test as text for a reader and as json for a program. Both forms read the
 * test through its const accessors and change nothing in it, so they work before the first pair as
 * well as after the verdict. The combined report builds the usual json first, then adds the same
 * object that the json form returns.
 */
#include "arena/sequential_report.h"

#include <nlohmann/json.hpp>

#include "arena/report_output.h"

namespace glimmo::arena {

void writeSequentialTest(const SequentialTest& test, const SequentialPlayers& players,
                         std::ostream& out) {
    const SequentialTestSettings& settings = test.settings();
    out << "\nsequential test, B - A = " << players.b << " - " << players.a << ": "
        << verdictName(test.verdict()) << " after " << test.pairs() << " pairs\n";
    out << "  H0: mean difference <= " << settingText(settings.d0)
        << ", H1: >= " << settingText(settings.d1) << " (alpha " << settingText(settings.alpha)
        << ", beta " << settingText(settings.beta) << ")\n";
    out << "  mean difference ";
    if (const auto mean = test.mean()) {
        out << decimalText(*mean, 2);
    } else {
        out << "-";
    }
    // Both ends come from one half width, so they appear together, from the second pair on; after
    // a single pair the line holds the mean alone.
    if (test.intervalLow() && test.intervalHigh()) {
        out << ", 95% t-interval " << decimalText(*test.intervalLow(), 2) << " to "
            << decimalText(*test.intervalHigh(), 2);
    }
    // The newline comes first because the mean's line was left open for the interval. With alpha
    // and beta both 0.05 the bounds are about -2.944 and 2.944, the logs of 1/19 and 19.
    out << "\n  statistic " << decimalText(test.statistic(), 3) << ", bounds "
        << decimalText(test.lowerBound(), 3) << " and " << decimalText(test.upperBound(), 3)
        << "\n";
}

nlohmann::ordered_json sequentialTestJson(const SequentialTest& test,
                                          const SequentialPlayers& players) {
    const SequentialTestSettings& settings = test.settings();
    return {
        {"verdict", verdictName(test.verdict())},
        {"pairs", test.pairs()},
        {"players", {players.a, players.b}},
        {"d0", settings.d0},
        {"d1", settings.d1},
        {"alpha", settings.alpha},
        {"beta", settings.beta},
        {"lower_bound", figureJson(test.lowerBound())},
        {"upper_bound", figureJson(test.upperBound())},
        {"statistic", figureJson(test.statistic())},
        {"mean_difference", figureJson(test.mean())},
        {"ci_low", figureJson(test.intervalLow())},
        {"ci_high", figureJson(test.intervalHigh())},
        {"minimum_pairs", kMinimumSettlingPairs},
        {"method", kSequentialTestMethod},
    };
}

void writeJsonReportWithTest(const std::vector<PlayerStanding>& standings,
                             const std::vector<PairComparison>& comparisons,
                             const SequentialTest& test, const SequentialPlayers& players,
                             std::ostream& out) {
    nlohmann::ordered_json report = reportJson(standings, comparisons);
    // ordered_json appends a new key, so the test follows the report's own keys.
    report["sequential_test"] = sequentialTestJson(test, players);
    out << report.dump(2) << '\n';
}

}  // namespace glimmo::arena
