#pragma once

// The arena's standings as a table for people, as csv and as json: the same
// columns in the same order in each.

#include <ostream>
#include <vector>

#include "arena/standings.h"

namespace glimmo::arena {

enum class ReportFormat { Table, Csv, Json };

void writeReport(const std::vector<PlayerStanding>& standings, ReportFormat format,
                 std::ostream& out);

}  // namespace glimmo::arena
