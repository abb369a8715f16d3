#include "rules/valid_move.h"

#include <bit>
#include <cstdint>
#include <cstring>

// The search works on 64-bit masks, one bit per cell: bit 8 * row + column.
// For every colour it builds the mask of the cells holding that colour, and
// from it, with whole-board shifts, the cells into which a stone of that colour
// would complete a triple when it arrives from a given neighbour. A row never
// continues into the next one because every sideways shift drops the bits that
// would wrap around the board's edge.
//
// The masks are built from three bit planes of the cells (bit 0, 1 and 2 of each
// colour), so colours 0 to 7 are told apart; the game only ever uses 0 to 6.

namespace glimmo {

namespace {

using Mask = std::uint64_t;

constexpr Mask kColumn0 = 0x0101010101010101ULL;
constexpr Mask kColumn1 = kColumn0 << 1;
constexpr Mask kColumn6 = kColumn0 << 6;
constexpr Mask kColumn7 = kColumn0 << 7;

// Gathers bit `bit` of each of the eight bytes of `row` into one byte: byte i
// (cell of column i) becomes bit i.
constexpr Mask gatherBit(std::uint64_t row, int bit) {
    return (((row >> bit) & kColumn0) * 0x0102040810204080ULL) >> 56;
}

struct BitPlanes {
    Mask bit0 = 0;
    Mask bit1 = 0;
    Mask bit2 = 0;
};

BitPlanes readBitPlanes(const Board& board) {
    static_assert(std::endian::native == std::endian::little,
                  "a row is read as one little-endian 64-bit word");
    BitPlanes planes;
    const Colour* cells = board.cells().data();
    for (int row = 0; row < kBoardSize; ++row) {
        std::uint64_t word = 0;
        std::memcpy(&word, cells + row * kBoardSize, sizeof word);
        const int shift = row * kBoardSize;
        planes.bit0 |= gatherBit(word, 0) << shift;
        planes.bit1 |= gatherBit(word, 1) << shift;
        planes.bit2 |= gatherBit(word, 2) << shift;
    }
    return planes;
}

Mask cellsOfColour(const BitPlanes& planes, Colour colour) {
    const Mask bit0 = (colour & 1) != 0 ? planes.bit0 : ~planes.bit0;
    const Mask bit1 = (colour & 2) != 0 ? planes.bit1 : ~planes.bit1;
    const Mask bit2 = (colour & 4) != 0 ? planes.bit2 : ~planes.bit2;
    return bit0 & bit1 & bit2;
}

// Cells whose neighbour in the named direction is in `mask`.
Mask leftIn(Mask mask) { return (mask << 1) & ~kColumn0; }
Mask secondLeftIn(Mask mask) { return (mask << 2) & ~(kColumn0 | kColumn1); }
Mask rightIn(Mask mask) { return (mask >> 1) & ~kColumn7; }
Mask secondRightIn(Mask mask) { return (mask >> 2) & ~(kColumn6 | kColumn7); }
Mask aboveIn(Mask mask) { return mask << 8; }
Mask secondAboveIn(Mask mask) { return mask << 16; }
Mask belowIn(Mask mask) { return mask >> 8; }
Mask secondBelowIn(Mask mask) { return mask >> 16; }

// Whether some stone of the colour of `same` could move to a neighbouring cell
// and complete a triple there with two other stones of its colour. The pair that
// completes it must not include the cell the stone came from: that cell then
// holds the other stone of the exchange.
bool colourHasValidMove(Mask same) {
    const Mask left = leftIn(same);
    const Mask right = rightIn(same);
    const Mask above = aboveIn(same);
    const Mask below = belowIn(same);

    const Mask pairLeft = left & secondLeftIn(same);
    const Mask pairRight = right & secondRightIn(same);
    const Mask pairAbove = above & secondAboveIn(same);
    const Mask pairBelow = below & secondBelowIn(same);
    const Mask pairAcross = left & right;
    const Mask pairAlong = above & below;

    const Mask horizontal = pairLeft | pairAcross | pairRight;
    const Mask vertical = pairAbove | pairAlong | pairBelow;

    // A stone arriving from above may use any pattern but those reaching upward.
    const Mask fromAbove = above & (horizontal | pairBelow);
    const Mask fromBelow = below & (horizontal | pairAbove);
    const Mask fromLeft = left & (vertical | pairRight);
    const Mask fromRight = right & (vertical | pairLeft);
    return (fromAbove | fromBelow | fromLeft | fromRight) != 0;
}

}  // namespace

bool hasValidMove(const Board& board) {
    const BitPlanes planes = readBitPlanes(board);
    for (Colour colour = 1; colour <= kColourCount; ++colour) {
        if (colourHasValidMove(cellsOfColour(planes, colour))) {
            return true;
        }
    }
    return false;
}

}  // namespace glimmo
