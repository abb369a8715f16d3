#pragma once

// One run of glimmo_judge as a program of its own, in its own working directory
// and process group, with SIGTERM as its parent-death signal: when the arena
// dies, even by SIGKILL, the judge is told to end its player and close its record.

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace glimmo::arena {

struct JudgeLaunch {
    std::string judge;     // the glimmo_judge program, absolute
    std::string gamePath;  // absolute
    std::int32_t moves = 0;
    std::string playerCommand;  // one argument: the judge runs it through the shell
    std::string directory;      // the run's working directory, which must exist
};

// The files of the run's directory that keep the judge's own output.
inline constexpr const char* kJudgeOutput = "judge_stdout.txt";
inline constexpr const char* kJudgeErrors = "judge_stderr.txt";

// Starts the judge: standard input /dev/null, standard output and error into
// the two files above. Signals the caller blocks are unblocked in the judge.
// Returns its pid, which is also its process group. Throws ArenaError when no
// process can be made.
pid_t startJudge(const JudgeLaunch& launch);

// The exit status as a shell shows it: the code, or 128 + the signal.
int exitStatusOf(int waitStatus);

}  // namespace glimmo::arena
