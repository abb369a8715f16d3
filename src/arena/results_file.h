#pragma once

// DIR/results.csv: one line per finished game. Each line reaches the disk with
// one append and a sync before the arena goes on, so no finished game is lost
// or torn, whatever stops the arena; a torn last line left by a crash is cut
// off when the file is opened again. A file begun without the `kind` column
// is read, and goes on, without it: one file never mixes two layouts.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "arena/game_result.h"

namespace glimmo::arena {

// Takes each result of a results file, one at a time, in the file's order.
using ResultVisitor = std::function<void(const GameResult&)>;

// Reads the results of a file that is not being written (a report), handing
// each to `visit` as it is read. Throws ArenaError when it cannot be read or
// holds a line that is not a result; a torn last line is left out.
void readResults(const std::string& path, const ResultVisitor& visit);
// The same, all the results at once.
std::vector<GameResult> readResults(const std::string& path);

// Where a reading of a results file that another arena is still writing
// stopped: past its last complete line.
struct ResultsCursor {
    std::size_t offset = 0;                          // bytes read, every line complete
    std::size_t lines = 0;                           // lines read, the header among them
    ResultsLayout layout = ResultsLayout::WithKind;  // as its header tells, once read
};

// Reads the results that have been added since `cursor`, handing each to
// `visit`, and moves the cursor past them: each call reads only what is new.
// A torn last line is left for the next call. Throws as readResults does.
void readNewResults(const std::string& path, ResultsCursor& cursor, const ResultVisitor& visit);

class ResultsFile {
public:
    // Opens the file for appending, creating it with its header, hands each
    // result it already holds to `visitExisting`, and cuts off a torn last line.
    // Throws ArenaError, leaving the file as it was, when it is not a results
    // file.
    ResultsFile(const std::string& path, const ResultVisitor& visitExisting);
    ~ResultsFile();
    ResultsFile(const ResultsFile&) = delete;
    ResultsFile& operator=(const ResultsFile&) = delete;

    // Appends the line, in the file's layout, with one write and syncs it.
    // Throws ArenaError.
    void append(const GameResult& result);

private:
    std::string path_;
    int fd_ = -1;
    ResultsLayout layout_ = ResultsLayout::WithKind;
};

}  // namespace glimmo::arena
