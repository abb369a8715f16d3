#include "arena/bounded_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "arena/arena_error.h"
#include "arena/kept_output.h"
#include "process/file_descriptor.h"
#include "process/spawn.h"
#include "process/wait.h"

namespace glimmo::arena {

namespace {

using Clock = std::chrono::steady_clock;

struct Ending {
    bool timedOut = false;
    int stopSignal = 0;
    std::optional<int> waitStatus;  // when the command has been reaped
};

// The first of the stops that has come, taken; 0 when none has.
int stopThatCame(const sigset_t* stops) {
    if (stops == nullptr) {
        return 0;
    }
    const timespec now{0, 0};
    const int signal = sigtimedwait(stops, nullptr, &now);
    return signal > 0 ? signal : 0;
}

// Reads the pipe until the command has ended and the pipe is drained, or the
// deadline passes. A process the command left behind may hold the pipe open:
// once the command itself has ended, what the pipe holds then is all that is
// read.
Ending readUntilEnd(pid_t pid, int fd, KeptOutput& kept, Clock::time_point deadline,
                    const sigset_t* stops) {
    Ending ending;
    bool drained = false;
    for (;;) {
        drained = drained || drainInto(fd, kept);
        if (!ending.waitStatus) {
            ending.waitStatus = process::tryWait(pid);
        }
        if (ending.waitStatus) {
            drainInto(fd, kept);
            return ending;
        }
        ending.stopSignal = stopThatCame(stops);
        if (ending.stopSignal != 0) {
            return ending;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            ending.timedOut = true;
            return ending;
        }
        pollfd watched{fd, POLLIN, 0};
        poll(&watched, drained ? 0 : 1, static_cast<int>(std::min<std::int64_t>(left.count(), 20)));
    }
}

}  // namespace

BoundedRun runBounded(const BoundedCommand& command) {
    process::Pipe output = process::makePipe();
    if (!output.read.valid()) {
        throw ArenaError(std::string("cannot make a pipe: ") + std::strerror(errno));
    }
    process::SpawnOptions options;
    options.command = command.words;
    options.directory = command.directory;
    options.parentDeathSignal = SIGKILL;
    const auto start = Clock::now();
    pid_t pid = -1;
    try {
        pid = process::spawnUnattended(options, output.write.get(), output.write.get());
    } catch (const process::ProcessError& error) {
        throw ArenaError(error.what());
    }
    output.write.reset();
    const int fd = output.read.get();
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    KeptOutput kept(KeptOutput::Keep::Head, command.outputLimit);
    BoundedRun run;
    const Ending ending = readUntilEnd(pid, fd, kept, start + command.limit, command.stops);
    run.timedOut = ending.timedOut;
    run.stopSignal = ending.stopSignal;
    kill(-pid, SIGKILL);  // the command at its limit or stop, or what it left in its group
    const int status = ending.waitStatus ? *ending.waitStatus : process::wait(pid);
    run.status = process::shellStatus(status);
    run.output = kept.text();
    run.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return run;
}

}  // namespace glimmo::arena
