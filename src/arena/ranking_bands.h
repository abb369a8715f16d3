#pragma once

// Players that the data cannot tell apart, in the ranking's order: a band is a
// longest run of neighbours in the ranking where each two next to each other
// have a paired 95% interval that holds 0 (or too few games in common for
// one), so that a higher rank inside a band is no verdict.

#include <cstddef>
#include <vector>

#include "arena/comparisons.h"
#include "arena/standings.h"

namespace glimmo::arena {

// Per standing, in their order, the number of its band: 1 for the first band,
// counting up by one band at a time.
std::vector<std::size_t> rankingBands(const std::vector<PlayerStanding>& standings,
                                      const std::vector<PairComparison>& comparisons);

}  // namespace glimmo::arena
