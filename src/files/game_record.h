#pragma once

// zaznam.txt: the log of every turn, CR LF line ends, no header and no closing line.

#include <csignal>
#include <cstdint>
#include <memory>
#include <string_view>

#include "rules/board.h"

namespace glimmo {

// The lines go through a buffer of the record's own and reach the file when
// the buffer fills and when the record is closed; nothing is flushed between
// turns. While the record is open, SIGTERM, SIGHUP, SIGINT and SIGQUIT (those
// that would end the judge, not those it ignores) first write out every whole
// line in the buffer and then end the judge as they would have: whenever one
// ends it, the file holds exactly the lines written so far. Only one record is
// open at a time.
class GameRecord {
public:
    // Opens zaznam.txt (binary, truncating); throws RuntimeException if it cannot.
    GameRecord();
    ~GameRecord();  // flushes and closes
    GameRecord(const GameRecord&) = delete;
    GameRecord& operator=(const GameRecord&) = delete;

    void writeTurnHeader(std::int32_t remainingMoves, const Board& board);
    void writeRunTime(std::int64_t milliseconds);
    void writeMove(const Move& move);  // written 1-based
    void writePoints(std::int32_t movePoints, std::int32_t pointsTotal);

private:
    void writeLines(std::string_view lines);
    void flush();

    int descriptor_ = -1;
    std::unique_ptr<char[]> buffer_;
    volatile std::sig_atomic_t committed_ = 0;  // bytes of whole lines in the buffer
};

}  // namespace glimmo
