#pragma once

// DIR/results.csv: one line per finished game. Each line reaches the disk with
// one append and a sync before the arena goes on, so no finished game is lost
// or torn, whatever stops the arena; a torn last line left by a crash is cut
// off when the file is opened again.

#include <string>
#include <vector>

#include "arena/game_result.h"

namespace glimmo::arena {

// Reads the results of a file that is not being written (a report). Throws
// ArenaError when it cannot be read or holds a line that is not a result; a
// torn last line is left out.
std::vector<GameResult> readResults(const std::string& path);

class ResultsFile {
public:
    // Opens the file for appending, creating it with its header, and cuts off a
    // torn last line. Throws ArenaError.
    explicit ResultsFile(const std::string& path);
    ~ResultsFile();
    ResultsFile(const ResultsFile&) = delete;
    ResultsFile& operator=(const ResultsFile&) = delete;

    // The results the file held when it was opened.
    const std::vector<GameResult>& existing() const { return existing_; }

    // Appends the line with one write and syncs it. Throws ArenaError.
    void append(const GameResult& result);

private:
    std::string path_;
    int fd_ = -1;
    std::vector<GameResult> existing_;
};

}  // namespace glimmo::arena
