/*
 * Turns the text of a seed, or eight random bytes from the system, into one 64-bit unsigned
 * number, and throws instead of returning a partial value.
 */
#include "gen/seed.h"

#include <array>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace glimmo::gen {

std::uint64_t parseSeed(const std::string& text) {
    const std::invalid_argument bad("a seed is a decimal number from 0 to " +
                                    std::to_string(std::numeric_limits<std::uint64_t>::max()));
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        throw bad;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (const char character : text) {
        const auto digit = static_cast<std::uint64_t>(character - '0');
        // Tests before multiplying, as unsigned arithmetic would wrap silently. After
        // 1844674407370955161 a digit 5 just reaches the maximum, while for a 6 the bound drops to
        // 1844674407370955160 and the text is refused.
        if (value > (kMax - digit) / 10)
            throw bad;
        value = value * 10 + digit;
    }
    return value;
}

std::uint64_t drawSystemSeed() {
    std::ifstream source("/dev/urandom", std::ios::binary);
    std::array<unsigned char, 8> bytes{};
    if (!source.read(reinterpret_cast<char*>(bytes.data()), bytes.size()))
        throw std::runtime_error("cannot read a seed from /dev/urandom");
    std::uint64_t seed = 0;
    for (const unsigned char byte : bytes)
        seed = (seed << 8) | byte;
    return seed;
}

}  // namespace glimmo::gen
