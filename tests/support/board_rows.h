#pragma once

// Boards written in tests as eight rows of eight colour digits, top row first.

#include <array>
#include <string>
#include <string_view>

#include "rules/board.h"

namespace glimmo::test_support {

using BoardRows = std::array<std::string_view, kBoardSize>;

inline Board boardFromRows(const BoardRows& rows) {
    Board board;
    for (int r = 0; r < kBoardSize; ++r) {
        for (int c = 0; c < kBoardSize; ++c) {
            board.set(r, c, static_cast<Colour>(rows[r][c] - '0'));
        }
    }
    return board;
}

// The rows as the judge writes a board into its files: one CR LF line per row.
inline std::string crlfBoardLines(const BoardRows& rows) {
    std::string text;
    for (const std::string_view row : rows) {
        text += std::string(row) + "\r\n";
    }
    return text;
}

}  // namespace glimmo::test_support
