#include "turn/player_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "process/blocked_signals.h"
#include "process/file_descriptor.h"
#include "process/spawn.h"
#include "process/wait.h"
#include "sandbox/turn_output_limits.h"
#include "turn/turn_error.h"

namespace glimmo::turn {

namespace {

using Clock = std::chrono::steady_clock;

// How often the run is looked at to see whether it has ended: soon once its
// pipes are closed, which it does as it ends; less often while a process it
// left behind may still hold them.
constexpr int kLookClosedMs = 1;
constexpr int kLookOpenMs = 20;

// One output pipe of the run, read without blocking.
struct OutputPipe {
    process::FileDescriptor fd;
    CapturedOutput* into = nullptr;
    bool open = true;

    // Reads what the pipe holds now; at its end (or an error) it is closed.
    void drain() {
        char buffer[65536];
        while (open) {
            const ssize_t got = read(fd.get(), buffer, sizeof buffer);
            if (got > 0) {
                const auto count = static_cast<std::size_t>(got);
                const std::size_t room = GLIMMO_TURN_OUTPUT_LIMIT - into->text.size();
                into->text.append(buffer, std::min(room, count));
                into->length += count;
            } else if (got < 0 && errno == EINTR) {
                continue;
            } else {
                if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                    open = false;
                    fd.reset();
                }
                return;
            }
        }
    }
};

OutputPipe readEnd(process::Pipe& pipe, CapturedOutput& into) {
    OutputPipe end{std::move(pipe.read), &into};
    fcntl(end.fd.get(), F_SETFL, fcntl(end.fd.get(), F_GETFL) | O_NONBLOCK);
    return end;
}

// Reads the pipes until the run has ended, or the deadline passes, or a stop
// comes.
struct RunEnd {
    std::optional<int> waitStatus;
    bool timedOut = false;
    int stopSignal = 0;
};

RunEnd followRun(pid_t pid, OutputPipe& output, OutputPipe& errors,
                 std::optional<Clock::time_point> deadline, const process::BlockedSignals& stops) {
    RunEnd end;
    const timespec now{0, 0};
    for (;;) {
        output.drain();
        errors.drain();
        end.waitStatus = process::tryWait(pid);
        if (end.waitStatus) {
            return end;
        }
        end.stopSignal = stops.next(&now);
        if (end.stopSignal != 0) {
            return end;
        }
        int waitMs = output.open || errors.open ? kLookOpenMs : kLookClosedMs;
        if (deadline) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() <= 0) {
                end.timedOut = true;
                return end;
            }
            waitMs = static_cast<int>(std::min<std::int64_t>(left.count(), waitMs));
        }
        pollfd watched[2] = {{output.open ? output.fd.get() : -1, POLLIN, 0},
                             {errors.open ? errors.fd.get() : -1, POLLIN, 0}};
        poll(watched, 2, waitMs);
    }
}

}  // namespace

PlayerRun runPlayerOnce(const std::vector<std::string>& wrapper, const std::string& command,
                        std::optional<std::int64_t> limitMs) {
    int stopSignal = 0;
    PlayerRun run;
    {
        const process::BlockedSignals stops{SIGINT, SIGTERM, SIGHUP, SIGQUIT};
        process::Pipe output = process::makePipe();
        process::Pipe errors = process::makePipe();
        if (!output.read.valid() || !errors.read.valid()) {
            throw TurnError(std::string("cannot make a pipe: ") + std::strerror(errno));
        }
        process::SpawnOptions options;
        options.command = wrapper;
        options.command.insert(options.command.end(), {"/bin/sh", "-c", command});
        options.parentDeathSignal = SIGKILL;
        const auto start = Clock::now();
        pid_t pid = -1;
        try {
            pid = process::spawnUnattended(options, output.write.get(), errors.write.get());
        } catch (const process::ProcessError& error) {
            throw TurnError(error.what());
        }
        output.write.reset();
        errors.write.reset();
        OutputPipe outputEnd = readEnd(output, run.output);
        OutputPipe errorsEnd = readEnd(errors, run.errors);
        std::optional<Clock::time_point> deadline;
        if (limitMs) {
            deadline = start + std::chrono::milliseconds(*limitMs);
        }
        const RunEnd end = followRun(pid, outputEnd, errorsEnd, deadline, stops);
        const auto ended = Clock::now();
        kill(-pid, SIGKILL);  // the run at its limit or stop, or what it left in its group
        const int status = end.waitStatus ? *end.waitStatus : process::wait(pid);
        outputEnd.drain();
        errorsEnd.drain();
        run.status = process::shellStatus(status);
        run.timedOut = end.timedOut;
        run.runMs = std::chrono::duration_cast<std::chrono::milliseconds>(ended - start).count();
        stopSignal = end.stopSignal;
    }
    if (stopSignal != 0) {
        raise(stopSignal);  // unblocked now: it ends this program as it was meant to
    }
    return run;
}

}  // namespace glimmo::turn
