#pragma once

// Streams of the generator that reach a raw value drawBelow must reject (one of
// the 4 values at or above 2^64 - 4, which a bound of 6 refuses) at a chosen
// step: found by running xoshiro256** backwards from a state whose next value is
// 2^64 - 1. Such values come once in about 2^62 draws, so tests make them.

#include <cstdint>

#include "gen/random_source.h"

namespace glimmo::test_support {

inline std::uint64_t rotateRight(std::uint64_t value, int bits) {
    return (value >> bits) | (value << (64 - bits));
}

// The state one step before `state`: xoshiro256**'s step undone.
inline gen::Xoshiro256StarStar::State previousState(const gen::Xoshiro256StarStar::State& state) {
    const std::uint64_t s3XorS1 = rotateRight(state[3], 45);
    const std::uint64_t s0 = state[0] ^ s3XorS1;
    // state[1] ^ state[2] is s1 ^ (s1 << 17); undo the shifted sum.
    const std::uint64_t mixed = state[1] ^ state[2];
    const std::uint64_t s1 = mixed ^ (mixed << 17) ^ (mixed << 34) ^ (mixed << 51);
    const std::uint64_t s2 = state[2] ^ s0 ^ (s1 << 17);
    return {s0, s1, s2, s3XorS1 ^ s1};
}

// A state whose raw value number `step` (counted from 0) is 2^64 - 1; `salt`
// fills the state words that do not decide it.
inline gen::Xoshiro256StarStar::State stateRejectingDraw(std::uint64_t step, std::uint64_t salt) {
    // The raw value is rotl(s1 * 5, 7) * 9: undo the product by 9, the rotation
    // and the product by 5 with their inverses modulo 2^64.
    constexpr std::uint64_t kInverseOf9 = 0x8E38E38E38E38E39U;
    constexpr std::uint64_t kInverseOf5 = 0xCCCCCCCCCCCCCCCDU;
    const std::uint64_t s1 = kInverseOf5 * rotateRight(kInverseOf9 * ~std::uint64_t{0}, 7);
    gen::SplitMix64 words(salt);
    gen::Xoshiro256StarStar::State state{words.next(), s1, words.next(), words.next()};
    for (std::uint64_t i = 0; i < step; ++i)
        state = previousState(state);
    return state;
}

}  // namespace glimmo::test_support
