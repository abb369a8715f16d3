#pragma once

// The sequential test of an arena played until settled, as the table's lines
// below the standings and as the json's "sequential_test" object.

#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "arena/report_output.h"
#include "arena/sequential_test.h"

namespace glimmo::arena {

// The players of the test: A the baseline, B the candidate.
struct SequentialPlayers {
    std::string a;
    std::string b;
};

// Four lines: the verdict after its pairs, the hypotheses with the error rates,
// the mean difference with its interval, and the statistic against its bounds.
void writeSequentialTest(const SequentialTest& test, const SequentialPlayers& players,
                         std::ostream& out);

// {"verdict", "pairs", "players": [A, B], "d0", "d1", "alpha", "beta",
// "lower_bound", "upper_bound", "statistic", "mean_difference", "ci_low",
// "ci_high", "minimum_pairs", "method"}; figures to 6 decimals.
nlohmann::ordered_json sequentialTestJson(const SequentialTest& test,
                                          const SequentialPlayers& players);

// The json report, as writeReport writes it, with the test's object under
// "sequential_test".
void writeJsonReportWithTest(const std::vector<PlayerStanding>& standings,
                             const std::vector<PairComparison>& comparisons,
                             const SequentialTest& test, const SequentialPlayers& players,
                             std::ostream& out);

}  // namespace glimmo::arena
