#pragma once

// One command run to its end or to its time limit, whichever comes first, in a
// process group of its own: its standard output and error together, the first
// of them kept. What a player's build and its probe are run with.

#include <signal.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace glimmo::arena {

struct BoundedCommand {
    std::vector<std::string> words;  // the program (absolute) and its arguments
    std::string directory;           // its working directory
    std::chrono::milliseconds limit{0};
    std::size_t outputLimit = 64 * 1024;  // bytes kept of its output, from the start
    // Signals, blocked by the caller, that stop the command at once when they
    // come (none when null).
    const sigset_t* stops = nullptr;
};

struct BoundedRun {
    int status = 0;         // as a shell shows it: the code, or 128 + the signal
    bool timedOut = false;  // killed at its limit
    int stopSignal = 0;     // the stop that came, when one killed it
    std::string output;     // the start of its standard output and error
    std::chrono::milliseconds took{0};
};

// Runs the command with standard input /dev/null; at its limit, or when one of
// the stops comes, its whole process group is killed. Whatever is left of the group when it ends is
// killed too. Throws ArenaError when it cannot be started.
BoundedRun runBounded(const BoundedCommand& command);

}  // namespace glimmo::arena
