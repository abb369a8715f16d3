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
// A step is written inline: a game takes thousands of them.
class Xoshiro256StarStar {
public:
    using State = std::array<std::uint64_t, 4>;

    explicit Xoshiro256StarStar(std::uint64_t seed);
    // A generator started from the given state words (not all zero).
    explicit Xoshiro256StarStar(const State& state) : state_(state) {}

    std::uint64_t next() {
        const std::uint64_t result = rotateLeft(state_[1] * 5, 7) * 9;
        const std::uint64_t shifted = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= shifted;
        state_[3] = rotateLeft(state_[3], 45);
        return result;
    }

    // The state words: a generator made from them goes on with the same values.
    const State& state() const { return state_; }

private:
    static constexpr std::uint64_t rotateLeft(std::uint64_t value, int bits) {
        return (value << bits) | (value >> (64 - bits));
    }

    State state_{};
};

// 2^64 - (2^64 mod bound), computed in 64 bits (bound at least 1): the raw
// values at or above it, past the last whole run of `bound` values, would
// favour small results. 0 when bound divides 2^64: then none is refused.
constexpr std::uint64_t rejectionLimit(std::uint64_t bound) {
    return std::uint64_t{0} - (std::uint64_t{0} - bound) % bound;
}

// The first raw value below rejectionLimit(bound). Inline, so that a constant
// bound costs no division.
inline std::uint64_t acceptedRaw(Xoshiro256StarStar& random, std::uint64_t bound) {
    const std::uint64_t limit = rejectionLimit(bound);
    for (;;) {
        const std::uint64_t raw = random.next();
        if (limit == 0 || raw < limit)
            return raw;
    }
}

// A value uniform over 0 to bound - 1: the accepted raw value modulo bound.
inline std::uint64_t drawBelow(Xoshiro256StarStar& random, std::uint64_t bound) {
    return acceptedRaw(random, bound) % bound;
}

}  // namespace glimmo::gen
