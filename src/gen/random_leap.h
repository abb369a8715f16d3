#pragma once

// xoshiro256**'s state moved on by many steps at once. A step only shifts,
// rotates and exclusive-ors the state's 256 bits, so n steps are one fixed
// linear map of them: a 256 x 256 bit matrix, applied here with tables of its
// columns taken four bits at a time (64 look-ups and exclusive-ors).

#include <cstdint>
#include <vector>

#include "gen/random_source.h"

namespace glimmo::gen {

class XoshiroLeap {
public:
    using State = Xoshiro256StarStar::State;

    // The map of `steps` steps (0 is the identity).
    explicit XoshiroLeap(std::uint64_t steps);

    // The state after `steps` calls of next() from `state`.
    State apply(const State& state) const;

private:
    explicit XoshiroLeap(const std::vector<State>& columns);
    // The map's column i: its image of the state with bit i alone set (bit i
    // of word i / 64, counted from the lowest).
    std::vector<State> columns() const;
    XoshiroLeap after(const XoshiroLeap& first) const;  // this map applied after `first`

    // table_[16 * g + v]: the image of the state whose bits 4g to 4g + 3 are v
    // and whose other bits are 0.
    std::vector<State> table_;
};

}  // namespace glimmo::gen
