#pragma once

// The arena's standings as a table for people, as csv and as json: the same
// columns in the same order in each.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "arena/comparisons.h"
#include "arena/standings.h"

namespace glimmo::arena {

enum class ReportFormat { Table, Csv, Json };

// The json format also holds the comparisons of the players, pair by pair.
void writeReport(const std::vector<PlayerStanding>& standings, ReportFormat format,
                 std::ostream& out, const std::vector<PairComparison>& comparisons = {});

// The json format's object: "players", each with every column, and "comparisons".
nlohmann::ordered_json reportJson(const std::vector<PlayerStanding>& standings,
                                  const std::vector<PairComparison>& comparisons);

// A figure of the comparisons as the json holds it: the double nearest to its
// decimal of 6 places (null when there is none).
nlohmann::ordered_json figureJson(const std::optional<double>& value);

// A number as the report shows it: that many decimals, as printf's %.*f.
std::string decimalText(double value, int decimals);

// A column of the report: its csv and json name, its table heading, and whether
// it counts the games that ended in one kind of error.
struct ReportColumn {
    std::string name;
    std::string heading;
    bool errorKind = false;
};
// The columns of every format, in order.
std::vector<ReportColumn> reportColumns(const std::vector<PlayerStanding>& standings);
// A player's values in those columns, as the csv and the table show them.
std::vector<std::string> reportValues(const PlayerStanding& standing);

}  // namespace glimmo::arena
