#pragma once

// Small helpers that let tests write boards and refill sequences as digit strings.

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "rules/board.h"
#include "support/board_rows.h"

namespace glimmo::test_support {

// Loops over many random games run about ten times slower under the sanitizers
// and in the 32-bit build (which runs under an emulator); they take this many
// times fewer rounds there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kSlowBuildDivisor = 10;
#else
inline constexpr int kSlowBuildDivisor = sizeof(void*) == 4 ? 10 : 1;
#endif

inline std::string boardText(const Board& board) {
    std::string text;
    for (int r = 0; r < kBoardSize; ++r) {
        for (int c = 0; c < kBoardSize; ++c) {
            text += static_cast<char>('0' + board.at(r, c));
        }
        text += r + 1 < kBoardSize ? " " : "";
    }
    return text;
}

// Each column's cursor: how far its refill line has been dealt.
inline std::array<int, kBoardSize> cursorsOf(const RefillColumns& refill) {
    std::array<int, kBoardSize> cursors{};
    for (int c = 0; c < kBoardSize; ++c) {
        cursors[c] = refill[c].cursor;
    }
    return cursors;
}

inline RefillColumn columnFromDigits(std::string_view digits, std::uint8_t cursor = 0) {
    RefillColumn column;
    for (char digit : digits) {
        column.sequence.push_back(static_cast<Colour>(digit - '0'));
    }
    column.cursor = cursor;
    return column;
}

inline RefillColumns columnsFromDigits(const std::array<std::string_view, kBoardSize>& digits) {
    RefillColumns columns;
    for (int c = 0; c < kBoardSize; ++c) {
        columns[c] = columnFromDigits(digits[c]);
    }
    return columns;
}

// A board of colours 1 to 6 without a triple: each cell draws again while it
// would complete a run of three with the two cells to its left or above it.
inline Board randomBoardWithoutTriple(std::mt19937& random) {
    std::uniform_int_distribution<int> colourOf(1, kColourCount);
    Board board;
    for (int r = 0; r < kBoardSize; ++r) {
        for (int c = 0; c < kBoardSize; ++c) {
            Colour colour;
            do {
                colour = static_cast<Colour>(colourOf(random));
            } while ((c >= 2 && board.at(r, c - 1) == colour && board.at(r, c - 2) == colour) ||
                     (r >= 2 && board.at(r - 1, c) == colour && board.at(r - 2, c) == colour));
            board.set(r, c, colour);
        }
    }
    return board;
}

// A triple-free board whose move kLongCascadeMove puts three 1s on top of column
// 0. With longCascadeRefill, column 0 then deals 1s: each wave removes the three
// 1s at its top and receives three more, until the 80th wave deals 2, 3 and 4 and
// the 81st finds no triple. 80 waves of 3 points: 240 points, 240 stones dealt.
inline Board longCascadeBoard() {
    return boardFromRows({"21341234", "13412341", "14123412", "41234123", "32341234", "23412341",
                          "34123412", "41234123"});
}

inline constexpr Move kLongCascadeMove{0, 0, 1, 0};
inline constexpr int kLongCascadeWaves = 80;

inline RefillColumns longCascadeRefill() {
    std::string column0(3 * (kLongCascadeWaves - 1), '1');
    while (column0.size() < 256) {
        column0 += "2345";
    }
    RefillColumns refill = columnsFromDigits(
        {"", "23456123", "65432165", "12345612", "23456123", "34561234", "45612345", "56123456"});
    refill[0] = columnFromDigits(column0);
    return refill;
}

}  // namespace glimmo::test_support
