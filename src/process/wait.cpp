/*
 * Wraps waitpid so that interruptions stay hidden, failures become ProcessError, and the raw
 * status is kept for shellStatus to translate.
 */
#include "process/wait.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace glimmo::process {

namespace {

// waitpid, waited through interruptions; the pid it returned.
pid_t waitThroughSignals(pid_t pid, int& status, int flags) {
    for (;;) {
        const pid_t ended = waitpid(pid, &status, flags);
        if (ended >= 0 || errno != EINTR) {
            return ended;
        }
    }
}

[[noreturn]] void throwWaitError(pid_t pid) {
    // Read first, because building the message may itself change errno.
    const int error = errno;
    throw ProcessError(
        "cannot wait for process " + std::to_string(pid) + ": " + std::strerror(error), error,
        false);
}

}  // namespace

int wait(pid_t pid) {
    int status = 0;
    if (waitThroughSignals(pid, status, 0) < 0) {
        throwWaitError(pid);
    }
    return status;
}

std::optional<int> tryWait(pid_t pid) {
    int status = 0;
    const pid_t ended = waitThroughSignals(pid, status, WNOHANG);
    if (ended < 0) {
        throwWaitError(pid);
    }
    // With WNOHANG, 0 means the child has not ended, so `status` holds nothing to return.
    if (ended == 0) {
        return std::nullopt;
    }
    return status;
}

int shellStatus(int waitStatus) {
    if (WIFSIGNALED(waitStatus)) {
        // A child killed by signal 9 gives 128 + 9 = 137.
        return kSignalStatusBase + WTERMSIG(waitStatus);
    }
    return WEXITSTATUS(waitStatus);
}

}  // namespace glimmo::process
