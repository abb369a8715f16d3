/*
 * Starts a command with its limits set just before exec, and later clears away whatever is still
 * running. Limits are applied as a chain of steps that stops at the first failure. A ProcessError
 * during the start becomes a status and one line on standard error, so a caller checks for a pid
 * first and reads the status only when there is none.
 */
#include "sandbox/limited_command.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "process/all_bytes.h"
#include "process/wait.h"
#include "sandbox/sandbox.h"
#include "sandbox/session_filter.h"

namespace glimmo::sandbox {

namespace {

// A command that cannot be found or run, as a shell shows it.

bool setLimit(int resource, std::uint64_t value) {
    // Soft and hard limit are equal, so an unprivileged command cannot raise its own limit again.
    const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
    return setrlimit(resource, &limit) == 0;
}

}  // namespace

bool setCommandLimitsButMemory(const StageLimits& limits) {
    // A process count of 0 leaves RLIMIT_NPROC as it was inherited.
    return setLimit(RLIMIT_FSIZE, limits.fileSizeBytes) &&
           (limits.processes == 0 || setLimit(RLIMIT_NPROC, limits.processes)) &&
           keepInOneSession();
}

bool setCommandMemoryLimit(const StageLimits& limits) {
    return setLimit(RLIMIT_AS, limits.memoryBytes);
}

bool setCommandLimits(const StageLimits& limits) {
    return setCommandMemoryLimit(limits) && setCommandLimitsButMemory(limits);
}

void sayFromTheSandbox(const std::string& message) {
    const std::string line = "glimmo sandbox: " + message + "\n";
    process::writeAll(STDERR_FILENO, line);
}

std::optional<pid_t> startLimitedCommand(const StageLimits& limits,
                                         const std::vector<std::string>& command,
                                         const std::vector<process::PlacedDescriptor>& streams,
                                         int& status) {
    process::SpawnOptions options;
    options.command = command;
    options.searchPath = true;
    options.descriptors = streams;
    options.beforeExec = [&limits] { return setCommandLimits(limits); };
    options.beforeExecStep = "setting its limits";
    try {
        return process::spawn(options);
    } catch (const process::ProcessError& error) {
        // A failure at exec concerns the command itself, so its name and the errno text are shown;
        // one in an earlier step, such as setting the limits, counts as a refusal.
        if (error.atExec()) {
            sayFromTheSandbox(command.front() + ": " + std::strerror(error.error()));
            status = process::kNotRunStatus;
        } else {
            sayFromTheSandbox(error.what());
            status = kRefusedStatus;
        }
        return std::nullopt;
    }
}

void endEveryOtherProcess() {
    for (;;) {
        // Sent again after each reaped child, since a process may have forked before the signal
        // reached it. ECHILD is the only way out.
        kill(-1, SIGKILL);
        int status = 0;
        const pid_t ended = waitpid(-1, &status, 0);
        if (ended < 0 && errno == ECHILD) {
            return;
        }
    }
}

}  // namespace glimmo::sandbox
