// Example player in C++ on its own (the standard library alone), built from
// this one file: plays the first exchange of two neighbouring stones that
// completes a triple, exactly as first_scoring.sh does.
//   g++ -O2 -o player first_scoring.cpp
//
// It reads vstup.txt in the working directory (the moves still to play, then
// the board: 8 lines of 8 digits 1 to 6, top row first, each line ending in
// CR LF) and writes vystup.txt with one line "column1 row1 column2 row2",
// counted from 1. Scan order: rows top to bottom, in each row the columns left
// to right; at each stone first the exchange with the stone below, then the
// one with the stone to its right. When vstup.txt is missing or malformed, or
// no exchange scores, it says so on standard error, exits with status 1 and
// writes no vystup.txt.

#include <fstream>
#include <iostream>
#include <string>
#include <utility>

namespace {

constexpr int kSize = 8;
char stone[kSize][kSize];

bool readBoard() {
    std::ifstream in("vstup.txt");
    std::string line;
    if (!std::getline(in, line)) {
        return false;
    }
    for (int row = 0; row < kSize; ++row) {
        if (!std::getline(in, line)) {
            return false;
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.size() != kSize) {
            return false;
        }
        for (int column = 0; column < kSize; ++column) {
            if (line[column] < '1' || line[column] > '6') {
                return false;
            }
            stone[row][column] = line[column];
        }
    }
    return true;
}

// Whether three equal stones stand next to each other in a row or column.
bool hasTriple() {
    for (int r = 0; r < kSize; ++r) {
        for (int c = 0; c < kSize; ++c) {
            const char s = stone[r][c];
            if (c + 2 < kSize && stone[r][c + 1] == s && stone[r][c + 2] == s) {
                return true;
            }
            if (r + 2 < kSize && stone[r + 1][c] == s && stone[r + 2][c] == s) {
                return true;
            }
        }
    }
    return false;
}

bool scores(int r1, int c1, int r2, int c2) {
    std::swap(stone[r1][c1], stone[r2][c2]);
    const bool found = hasTriple();
    std::swap(stone[r1][c1], stone[r2][c2]);
    return found;
}

int play(int r1, int c1, int r2, int c2) {
    std::ofstream("vystup.txt") << c1 + 1 << ' ' << r1 + 1 << ' ' << c2 + 1 << ' ' << r2 + 1
                                << '\n';
    return 0;
}

}  // namespace

int main() {
    if (!readBoard()) {
        std::cerr << "vstup.txt: expected a line with the moves left and 8 lines of 8 digits 1 "
                     "to 6\n";
        return 1;
    }
    for (int r = 0; r < kSize; ++r) {
        for (int c = 0; c < kSize; ++c) {
            if (r + 1 < kSize && scores(r, c, r + 1, c)) {
                return play(r, c, r + 1, c);
            }
            if (c + 1 < kSize && scores(r, c, r, c + 1)) {
                return play(r, c, r, c + 1);
            }
        }
    }
    std::cerr << "no exchange of neighbours makes a triple\n";
    return 1;
}
