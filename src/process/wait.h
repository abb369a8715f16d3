#pragma once

// Waiting for a child process, and its exit status as a shell shows it.

#include <sys/types.h>

#include <optional>

#include "process/process_error.h"

namespace glimmo::process {

// Waits for the process to end and returns its wait status; interruptions
// by signals are waited through. Throws ProcessError when it is not a child
// of this process.
int wait(pid_t pid);

// The wait status of the process if it has ended (and is reaped now);
// nothing while it runs.
std::optional<int> tryWait(pid_t pid);

// The exit status as a shell shows it: the code, or 128 + the signal.
inline constexpr int kSignalStatusBase = 128;
// The status of a command that could not be found or run, as a shell gives it.
inline constexpr int kNotRunStatus = 127;
int shellStatus(int waitStatus);

}  // namespace glimmo::process
