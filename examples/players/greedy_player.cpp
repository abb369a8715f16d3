// Example player: plays the exchange of two neighbouring stones that scores most
// on the board it is shown.
//
// It reads vstup.txt in the working directory (the moves still to play, then the
// board as 8 lines of 8 digits 1 to 6, top row first, lines ending in CR LF) and
// writes vystup.txt with one line "column1 row1 column2 row2", counted from 1.
//
// A player never sees the refill sequences, so each exchange is scored as far as
// the stones already on the board can tell: the exchange is resolved on a copy of
// the board whose columns are refilled with empty cells, which never form a
// triple. Cascades of known stones count; what new stones would bring does not.
// Exchanges are tried rows top to bottom, columns left to right, at each stone
// first the one below it, then the one to its right; of equal scores the first
// tried wins.
//
// When vstup.txt is missing or malformed, or no exchange scores, it says so on
// standard error, exits with status 1 and writes no vystup.txt.

#include <cstdint>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "rules/board.h"
#include "rules/exchanges.h"
#include "rules/resolve.h"

namespace {

using glimmo::Board;
using glimmo::kBoardSize;
using glimmo::Move;

constexpr glimmo::Colour kEmpty = 0;

bool readLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) {
        return false;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return true;
}

bool isBoardLine(const std::string& line) {
    if (line.size() != kBoardSize) {
        return false;
    }
    for (char ch : line) {
        if (ch < '1' || ch > '6') {
            return false;
        }
    }
    return true;
}

// The board of vstup.txt; the first line, the moves still to play, is skipped.
std::optional<Board> readBoard(std::istream& in) {
    std::string line;
    if (!readLine(in, line)) {
        return std::nullopt;
    }
    Board board;
    for (int row = 0; row < kBoardSize; ++row) {
        if (!readLine(in, line) || !isBoardLine(line)) {
            return std::nullopt;
        }
        for (int column = 0; column < kBoardSize; ++column) {
            board.set(row, column, static_cast<glimmo::Colour>(line[column] - '0'));
        }
    }
    return board;
}

glimmo::RefillColumns emptyRefill() {
    glimmo::RefillColumns refill;
    for (glimmo::RefillColumn& column : refill) {
        column.sequence.assign(kBoardSize, kEmpty);
    }
    return refill;
}

// What the exchange scores from the stones on the board alone.
std::int32_t knownPoints(Board board, const Move& move) {
    static glimmo::RefillColumns refill = emptyRefill();
    return glimmo::resolveMove(board, refill, move);
}

// The move to play, or none when no exchange scores.
//
// This is the place for a player of your own: `board.at(row, column)` (from 0,
// row 0 the top row) holds the colours 1 to 6; return the two cells to exchange,
// 0-based (main writes them counted from 1). The program starts afresh each
// turn: whatever it wants to remember must go into a file of its own.
std::optional<Move> bestMove(const Board& board) {
    std::optional<Move> best;
    std::int32_t bestPoints = 0;
    for (const Move& move : glimmo::neighbourExchanges()) {
        const std::int32_t points = knownPoints(board, move);
        if (points > bestPoints) {
            bestPoints = points;
            best = move;
        }
    }
    return best;
}

int fail(const char* message) {
    std::cerr << message << '\n';
    return 1;
}

}  // namespace

int main() {
    std::ifstream input("vstup.txt", std::ios::binary);
    if (!input) {
        return fail("cannot open vstup.txt");
    }
    const std::optional<Board> board = readBoard(input);
    if (!board) {
        return fail(
            "vstup.txt: expected a line with the moves left and 8 lines of 8 digits 1 to 6");
    }
    const std::optional<Move> move = bestMove(*board);
    if (!move) {
        return fail("no exchange of neighbours makes a triple");
    }
    std::ofstream output("vystup.txt", std::ios::binary);
    output << move->column1 + 1 << ' ' << move->row1 + 1 << ' ' << move->column2 + 1 << ' '
           << move->row2 + 1 << '\n';
    output.close();
    if (!output) {
        return fail("cannot write vystup.txt");
    }
    return 0;
}
