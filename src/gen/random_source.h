#pragma once

// The generator's own random numbers, written out step by step so that a seed
// gives the same numbers with every compiler, standard library and word size:
// SplitMix64 expands the seed into the state of xoshiro256**, and draws below a
// bound reject the few raw values that would favour small results.

#include <array>
#include <cstdint>

namespace glimmo::gen {

// Each call adds 0x9E3779B97F4A7C15 to the state and returns the state mixed.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();

private:
    std::uint64_t state_;
};

// xoshiro256**, its four state words the first four SplitMix64 values of the seed.
class Xoshiro256StarStar {
public:
    explicit Xoshiro256StarStar(std::uint64_t seed);
    // A generator started from the given state words (not all zero).
    explicit Xoshiro256StarStar(const std::array<std::uint64_t, 4>& state) : state_(state) {}
    std::uint64_t next();

private:
    std::array<std::uint64_t, 4> state_{};
};

// A value uniform over 0 to bound - 1 (bound at least 1): raw values at or above
// the largest multiple of bound below 2^64 are drawn again; the rest are taken
// modulo bound. Inline, so that a constant bound costs no division.
inline std::uint64_t drawBelow(Xoshiro256StarStar& random, std::uint64_t bound) {
    // 2^64 mod bound, computed in 64 bits: the count of raw values past the
    // last whole run of `bound` values.
    const std::uint64_t excess = (std::uint64_t{0} - bound) % bound;
    const std::uint64_t limit = std::uint64_t{0} - excess;  // 2^64 - excess, as 0 when excess is 0
    for (;;) {
        const std::uint64_t raw = random.next();
        if (excess == 0 || raw < limit)
            return raw % bound;
    }
}

}  // namespace glimmo::gen
