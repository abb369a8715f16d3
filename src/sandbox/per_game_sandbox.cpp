#include "sandbox/per_game_sandbox.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <optional>
#include <thread>

#include <signal.h>
#include <unistd.h>

#include "process/blocked_signals.h"
#include "process/spawn.h"
#include "process/wait.h"
#include "sandbox/change_applier.h"
#include "sandbox/channel_socket.h"
#include "sandbox/limited_command.h"
#include "sandbox/output_relay.h"
#include "sandbox/sandbox_start.h"
#include "sandbox/shell_quote.h"

namespace glimmo::sandbox {

namespace {

// How long the stage may take, once the game is over, to end what is left
// and write the changes back before the sandbox is killed (and nothing more
// is copied back: see runPerGame).
constexpr std::chrono::seconds kStageEndBound{30};

// Whether the stage said it serves: its one byte on standard output.
bool stageServes(int output) {
    char ready = 0;
    for (;;) {
        const ssize_t count = read(output, &ready, 1);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        return count == 1;
    }
}

// Runs the program and waits for it, passing SIGTERM and SIGHUP on; its
// exit status as a shell shows it.
int runProgram(const std::vector<std::string>& command, const process::BlockedSignals& signals) {
    process::SpawnOptions options;
    options.command = command;
    options.searchPath = true;
    // Killing this process tells the judge to end its player and its record.
    options.parentDeathSignal = SIGTERM;
    pid_t program = -1;
    try {
        program = process::spawn(options);
    } catch (const process::ProcessError& error) {
        sayFromTheSandbox(error.what());
        return process::kNotRunStatus;
    }
    for (;;) {
        const int signal = signals.next(nullptr);
        if (signal == SIGTERM || signal == SIGHUP) {
            kill(program, signal);
        }
        if (const auto status = process::tryWait(program)) {
            return process::shellStatus(*status);
        }
    }
}

// Waits for bubblewrap after the game, killing it (and with it the whole
// sandbox) when the stage takes too long; whether it ended by itself.
bool endSandbox(pid_t bubblewrap, const process::BlockedSignals& signals) {
    const auto deadline = std::chrono::steady_clock::now() + kStageEndBound;
    for (;;) {
        if (process::tryWait(bubblewrap)) {
            return true;
        }
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            kill(bubblewrap, SIGKILL);
            process::wait(bubblewrap);
            return false;
        }
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const timespec timeout{static_cast<time_t>(seconds.count()),
                               static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
        signals.next(&timeout);
    }
}

}  // namespace

std::string clientCommandLine(const PerGameRequest& request, const std::string& channel) {
    // The shell becomes the client rather than starting it: one process
    // fewer to start each turn.
    std::string line = "exec " + shellQuote(request.client);
    if (!request.keptOutputFile.empty()) {
        line += " --keep " + shellQuote(request.keptOutputFile);
    }
    for (const std::string* word :
         {&channel, &request.inputName, &request.outputName, &request.turnCommand}) {
        line += ' ' + shellQuote(*word);
    }
    return line;
}

int runPerGame(const PerGameRequest& request) {
    if (request.program.empty()) {
        refuse("no program given");
    }
    if (access(request.client.c_str(), X_OK) != 0) {
        refuse(request.client + " cannot be run (" + std::strerror(errno) + ")");
    }
    std::string why;
    std::optional<ChannelSocket> channel = ChannelSocket::open(why);
    if (!channel) {
        refuse(why);
    }
    for (const std::string& allowed : request.sandbox.allowedPaths) {
        if (channel->isExposedBy(allowed)) {
            refuse("--allow " + allowed + " would show the sandbox its own control channel");
        }
    }
    // Written to pipes whose reader may be gone: the writes fail instead.
    signal(SIGPIPE, SIG_IGN);
    // Waited for instead of acted on, blocked in every thread while the game runs.
    const process::BlockedSignals signals{SIGCHLD, SIGTERM, SIGHUP, SIGINT, SIGQUIT};
    const std::unique_ptr<StartedSandbox> sandbox =
        StartedSandbox::start(request.sandbox, channel->listener().get());
    // From now on only the sandbox holds the listening socket: when it ends,
    // a client is refused at once instead of waiting for an answer.
    channel->listener() = process::FileDescriptor();
    std::thread feeder([&sandbox] { sandbox->copy().writeArchive(sandbox->archiveIn.get()); });
    RelayedPipe errors = relayedPipe(sandbox->errors.get(), STDERR_FILENO, 0);
    RelayedPipe status = relayedPipe(sandbox->status.get(), -1, kMaxStatusBytes);
    // The changes are applied while they come, with a bounded buffer, so
    // that a sandbox killed for taking too long to end cannot keep them all
    // back as it could while the whole answer was held first: what it sent
    // whole before it was killed is applied (each entry only once what
    // follows it is read well, so never the one it was cut off in), and the
    // rest is not. Only the stage writes on this pipe, once every process of
    // the player is gone, so what comes before the kill is the stage's own
    // account of the finished game.
    ChangeApplier applier(sandbox->copy(), sayOnStandardError);
    RelayedPipe changes = consumedPipe(
        sandbox->changes, [&applier](std::string_view bytes) { return applier.take(bytes); });
    std::thread relay([&] { relayUntilClosed({&errors, &status, &changes}); });

    const bool serves = stageServes(sandbox->output.get());
    int programStatus = 0;
    if (serves) {
        std::vector<std::string> command = request.program;
        command.push_back(clientCommandLine(request, channel->path()));
        programStatus = runProgram(command, signals);
    }
    feeder.join();
    // The game is over: the stage ends what is left and writes the changes.
    sandbox->archiveIn = process::FileDescriptor();
    const bool endedByItself = endSandbox(sandbox->bubblewrap(), signals);
    relay.join();
    if (!serves) {
        refuse(bubblewrapSetUp(status.kept)
                   ? "its stage could not start (see its message above)"
                   : "bubblewrap could not set it up (see its message above)");
    }
    if (endedByItself) {
        applier.finish();
    } else {
        sayOnStandardError(
            "the sandbox took too long to end and was killed; the copy-back "
            "stopped where it was");
    }
    return programStatus;
}

}  // namespace glimmo::sandbox
