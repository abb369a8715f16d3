/*
 * Walks the ranking once, comparing each player with the one just above, and starts a new band
 * only where their interval lies clear of 0.
 */
#include "arena/ranking_bands.h"

#include <map>
#include <string>
#include <utility>

namespace glimmo::arena {

namespace {

using PairKey = std::pair<std::string, std::string>;

// Whether the comparison leaves the two players' order open: no interval, or
// one from below 0 to above it.
bool holdsZero(const PairComparison& comparison) {
    // An end exactly at 0 still counts as open, so 0 to 4 separates nobody.
    return !comparison.ciLow || !comparison.ciHigh ||
           (*comparison.ciLow <= 0 && *comparison.ciHigh >= 0);
}

}  // namespace

std::vector<std::size_t> rankingBands(const std::vector<PlayerStanding>& standings,
                                      const std::vector<PairComparison>& comparisons) {
    std::map<PairKey, const PairComparison*> byPair;
    for (const PairComparison& comparison : comparisons) {
        // Stored under both orders because the ranking may place either player first; a reversed
        // sign does not matter to holdsZero.
        byPair[{comparison.playerA, comparison.playerB}] = &comparison;
        byPair[{comparison.playerB, comparison.playerA}] = &comparison;
    }
    std::vector<std::size_t> bands;
    std::size_t band = 1;
    for (std::size_t i = 0; i < standings.size(); ++i) {
        if (i > 0) {
            const auto found = byPair.find({standings[i - 1].player, standings[i].player});
            // A pair without a comparison stays in one band.
            if (found != byPair.end() && !holdsZero(*found->second)) {
                ++band;
            }
        }
        bands.push_back(band);
    }
    return bands;
}

}  // namespace glimmo::arena
