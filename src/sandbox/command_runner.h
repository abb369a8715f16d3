#pragma once

// A child that the turn server forks ahead of a turn, while it waits for the
// client, and that becomes the turn's command when the turn comes: the
// command then starts by waking a process that exists already rather than by
// making one, which on a busy machine waits its turn for a core.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "sandbox/file_descriptors.h"
#include "sandbox/stage.h"

namespace glimmo::sandbox {

class CommandRunner {
public:
    // Forks the runner; nothing when no process can be made. With the
    // environment that the shell passes on to a program (see
    // sandbox/direct_command.h), a command that the shell would run as one
    // program is run without the shell. The command `expected` (the turn
    // before's) is prepared ahead; another is prepared when it comes.
    static std::optional<CommandRunner> fork(
        const StageLimits& limits, const std::optional<std::vector<std::string>>& shellEnvironment,
        const std::string& expected = {});

    // Has the runner run the command as `/bin/sh -c command` would, with
    // `streams` as its standard input, output and error and the limits set;
    // its pid is the command's. False when the runner is gone.
    bool run(const std::string& command, const int (&streams)[3]);

    pid_t pid() const { return pid_; }

private:
    CommandRunner(pid_t pid, process::FileDescriptor channel)
        : pid_(pid), channel_(std::move(channel)) {}

    pid_t pid_;
    process::FileDescriptor
        channel_;  // to the runner: the command's length and streams, then its text
};

}  // namespace glimmo::sandbox
