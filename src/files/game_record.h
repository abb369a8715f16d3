#pragma once

// zaznam.txt: the log of every turn, CR LF line ends, no header and no closing line.

#include <cstdint>
#include <fstream>

#include "rules/board.h"

namespace glimmo {

class GameRecord {
public:
    // Opens zaznam.txt (binary, truncating); throws RuntimeException if it cannot.
    GameRecord();

    void writeTurnHeader(std::int32_t remainingMoves, const Board& board);
    void writeRunTime(std::int64_t milliseconds);
    void writeMove(const Move& move);  // written 1-based
    void writePoints(std::int32_t movePoints, std::int32_t pointsTotal);

private:
    std::ofstream out_;  // flushed and closed when the record goes out of use
};

}  // namespace glimmo
