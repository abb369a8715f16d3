/*
 * Keeps one row of 64-bit words per player, where game g is bit g % 64 of word g / 64; insert
 * lengthens rows on demand, and contains answers false for whatever lies past their ends.
 */
#include "arena/pair_set.h"

namespace glimmo::arena {

namespace {

constexpr std::size_t kBits = 64;

}  // namespace

// Rounds up to whole words: 65 games give (65 + 63) / 64 = 2.
PairSet::PairSet(std::size_t players, std::size_t games)
    : gameWords_((games + kBits - 1) / kBits),
      rows_(players, std::vector<std::uint64_t>(gameWords_)) {}

bool PairSet::insert(std::size_t player, std::size_t game) {
    if (player >= rows_.size()) {
        rows_.resize(player + 1, std::vector<std::uint64_t>(gameWords_));
    }
    auto& row = rows_[player];
    // Only this player's row grows, so rows may differ in length.
    if (game / kBits >= row.size()) {
        row.resize(game / kBits + 1);
    }
    const std::uint64_t bit = std::uint64_t{1} << (game % kBits);
    const bool added = (row[game / kBits] & bit) == 0;
    row[game / kBits] |= bit;
    return added;
}

bool PairSet::contains(std::size_t player, std::size_t game) const {
    return player < rows_.size() && game / kBits < rows_[player].size() &&
           (rows_[player][game / kBits] >> (game % kBits) & 1) != 0;
}

}  // namespace glimmo::arena
