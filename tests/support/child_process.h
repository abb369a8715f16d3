#pragma once

// A test's stand-in process: a forked copy of the test program that runs one
// function and exits with what it returns.

#include <cstdio>
#include <functional>

#include <sys/types.h>
#include <unistd.h>

#include "process/wait.h"

namespace glimmo::test_support {

// Forks a process that runs `body` and exits with what it returns, or with 99
// when it throws. Returns the process's pid (-1 when fork failed).
inline pid_t startChildProcess(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        int status = 99;
        try {
            status = body();
        } catch (...) {
        }
        _exit(status);
    }
    return pid;
}

// Waits for the process and returns its wait status.
inline int waitForChildProcess(pid_t pid) { return process::wait(pid); }

}  // namespace glimmo::test_support
