/*
 * Expands a seed into xoshiro256**'s state words in index order; the unsigned arithmetic wraps
 * modulo 2^64, which the mixing relies on.
 */
#include "gen/random_source.h"

namespace glimmo::gen {

std::uint64_t SplitMix64::next() {
    state_ += 0x9E3779B97F4A7C15U;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9U;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBU;
    return z ^ (z >> 31);
}

Xoshiro256StarStar::Xoshiro256StarStar(std::uint64_t seed) {
    SplitMix64 expand(seed);
    for (std::uint64_t& word : state_)
        word = expand.next();
}

}  // namespace glimmo::gen
