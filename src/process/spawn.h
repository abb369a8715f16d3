#pragma once

// Starting a program with fork and exec. Everything the new process does
// before exec is a system call (the caller's hook included), so that it is
// safe in a process with threads and allocates nothing once limits may have
// been set. A step that fails before exec is reported to the parent through a
// close-on-exec pipe and thrown there, rather than showing as an exit status
// of the program.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "process/child_steps.h"
#include "process/process_error.h"

namespace glimmo::process {

struct SpawnOptions {
    std::vector<std::string> command;  // the program, then its arguments
    bool searchPath = false;           // look a program without a slash up in PATH
    std::string directory;             // the working directory; empty: this process's
    int directoryDescriptor = -1;      // an open working directory, taken before `directory`
    // The descriptors the new process has, at the numbers given (0, 1 and 2
    // for the standard streams). Every other descriptor is closed, but a
    // standard stream that is not placed here is inherited.
    std::vector<PlacedDescriptor> descriptors;
    bool ownProcessGroup = false;  // a process group whose id is its pid
    // Sent to it when the thread that started it ends; 0 for none. When the
    // parent is gone already, it is not started.
    int parentDeathSignal = 0;
    // Every signal to its default disposition and none blocked, whatever
    // this process ignores or blocks.
    bool resetSignals = true;
    // Runs in the new process just before exec, for what only the caller
    // knows (entering a cgroup, setting limits): async-signal-safe calls
    // only, nothing allocated. False, with errno set, stops the start; the
    // error then names the step `beforeExecStep`.
    std::function<bool()> beforeExec;
    std::string beforeExecStep = "preparing it";
};

// Starts the program and returns its pid once exec has succeeded. Throws
// ProcessError when it could not be started, naming the step that failed;
// the new process is gone (reaped) then.
pid_t spawn(const SpawnOptions& options);

// Starts a program that runs unattended, as spawn() does with `options`, but
// reading /dev/null, writing its standard output and error to `output` and
// `errors` (one descriptor for both, merged), and in a process group of its
// own, so that whatever it leaves can be killed with it.
pid_t spawnUnattended(SpawnOptions options, int output, int errors);

}  // namespace glimmo::process
