#pragma once

// One run of glimmo_judge as a program of its own, in its own working directory
// and process group, with SIGTERM as its parent-death signal: when the arena
// dies, even by SIGKILL, the judge is told to end its player and close its record.
// Its standard output and error are pipes that the arena holds, so that nothing
// the player can reach stands between the judge's summary and the arena.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace glimmo::arena {

struct JudgeLaunch {
    // The program that runs the judge and its arguments, before the judge's
    // own words; empty when the judge runs itself.
    std::vector<std::string> wrapper;
    std::string judge;     // the glimmo_judge program, absolute
    std::string gamePath;  // absolute
    std::int32_t moves = 0;
    std::string playerCommand;  // one argument: the judge runs it through the shell
    int directory = -1;         // the run's working directory, open
};

struct StartedJudge {
    pid_t pid = -1;   // also its process group
    int output = -1;  // the read ends of its standard output and error, non-blocking
    int errors = -1;
};

// Starts the judge: standard input /dev/null, standard output and error into
// two new pipes, no other descriptor of the arena's. Signals the caller blocks
// or ignores are unblocked and reset in the judge. Throws ArenaError when it
// cannot be started (no process or pipe, or the judge cannot be run).
StartedJudge startJudge(const JudgeLaunch& launch);

}  // namespace glimmo::arena
