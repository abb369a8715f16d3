/*
 * Moves a xoshiro256** state on by a given number of steps. Running the generator once on each
 * unit state yields the one-step map, and the constructor composes its powers into the map wanted.
 * Sums are exclusive-ors throughout, so a state's image is the sum of its set bits' images.
 */
#include "gen/random_leap.h"

#include <bit>

namespace glimmo::gen {
namespace {

constexpr int kBits = 256;
constexpr int kGroups = kBits / 4;
constexpr int kWordBits = 64;

using State = XoshiroLeap::State;

State unitState(int bit) {
    State state{};
    state[bit / kWordBits] = std::uint64_t{1} << (bit % kWordBits);
    return state;
}

void addInto(State& sum, const State& term) {
    for (std::size_t w = 0; w < sum.size(); ++w)
        sum[w] ^= term[w];
}

// The images of the unit states under one step.
std::vector<State> stepColumns() {
    std::vector<State> columns;
    for (int bit = 0; bit < kBits; ++bit) {
        Xoshiro256StarStar random(unitState(bit));
        random.next();
        columns.push_back(random.state());
    }
    return columns;
}

std::vector<State> identityColumns() {
    std::vector<State> columns;
    for (int bit = 0; bit < kBits; ++bit)
        columns.push_back(unitState(bit));
    return columns;
}

}  // namespace

XoshiroLeap::XoshiroLeap(const std::vector<State>& columns) : table_(kGroups * 16) {
    for (int g = 0; g < kGroups; ++g) {
        State* entries = &table_[16 * g];
        // Entry 0 stays the zero state. For v = 6, low is 1: entry 4, already filled, plus column
        // 4g + 1.
        for (int v = 1; v < 16; ++v) {
            // The entry of v without its lowest bit, plus that bit's column.
            const int low = std::countr_zero(static_cast<unsigned>(v));
            entries[v] = entries[v ^ (1 << low)];
            addInto(entries[v], columns[4 * g + low]);
        }
    }
}

// For 13 steps (binary 1101) the maps of 1, 4 and 8 steps are composed; powers of one map commute,
// so their order does not matter.
XoshiroLeap::XoshiroLeap(std::uint64_t steps) : XoshiroLeap(identityColumns()) {
    // Square-and-multiply over the one-step map.
    XoshiroLeap power(stepColumns());
    for (; steps != 0; steps >>= 1) {
        if ((steps & 1) != 0)
            *this = power.after(*this);
        // Skipped at the highest bit, where the squared map would go unused.
        if (steps > 1)
            power = power.after(power);
    }
}

State XoshiroLeap::apply(const State& state) const {
    State image{};
    for (int g = 0; g < kGroups; ++g) {
        // Group 17 reads word 1 shifted by 4: state bits 68 to 71.
        const unsigned v = (state[g / 16] >> (4 * (g % 16))) & 0xF;
        addInto(image, table_[16 * g + v]);
    }
    return image;
}

std::vector<State> XoshiroLeap::columns() const {
    std::vector<State> columns;
    for (int bit = 0; bit < kBits; ++bit)
        columns.push_back(apply(unitState(bit)));
    return columns;
}

XoshiroLeap XoshiroLeap::after(const XoshiroLeap& first) const {
    // The columns are copied out first, so `first` may be this same map, as in the squaring.
    std::vector<State> columns = first.columns();
    for (State& column : columns)
        column = apply(column);
    return XoshiroLeap(columns);
}

}  // namespace glimmo::gen
