#pragma once

// The arena's progress: on a terminal one line kept up to date, elsewhere a
// line every few seconds at most.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

namespace glimmo::arena {

struct ProgressCounts {
    std::size_t done = 0;   // finished, in this start and before it
    std::size_t total = 0;  // the shard's games
    std::size_t running = 0;
    std::size_t errors = 0;
    std::size_t doneHere = 0;  // finished since this start
};

// "12/200 done, 2 running, 3.4 games/s, 0:52 left, 1 errors"
std::string progressText(const ProgressCounts& counts, double elapsedSeconds);

class ProgressLine {
public:
    ProgressLine(std::ostream& out, bool terminal, bool quiet);
    // Shows the counts if it is time to (always on a terminal).
    void update(const ProgressCounts& counts, double elapsedSeconds);
    // Ends the line on a terminal.
    void finish();

private:
    std::ostream& out_;
    bool terminal_;
    bool quiet_;
    bool shown_ = false;
    double lastShown_ = -1e9;
};

}  // namespace glimmo::arena
