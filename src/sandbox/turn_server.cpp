/*
 * Serves turns one after another from a single loop. serveTurns keeps a command runner forked
 * ahead, waits for a client or the stop signal, and hands each accepted connection to serveTurn.
 * That reads the request, places the input, runs the command, waits for its end or the client's,
 * sweeps the remaining processes and only then reads the output file and answers. The runner and
 * the last command live in the loop and pass from turn to turn; file names are relative to the
 * working directory.
 */
#include "sandbox/turn_server.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "process/all_bytes.h"
#include "process/wait.h"
#include "sandbox/command_runner.h"
#include "sandbox/descriptor_message.h"
#include "sandbox/direct_command.h"
#include "sandbox/file_descriptors.h"
#include "sandbox/limited_command.h"
#include "sandbox/sandbox.h"
#include "sandbox/turn_channel.h"
#include "sandbox/turn_request.h"
#include "timeline/timeline.h"

namespace glimmo::sandbox {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

// Replaces whatever the player left by the input's name with the client's
// bytes; the bytes are read off the connection in any case.
bool placeInput(int connection, const std::string& name, std::uint64_t size) {
    // Without flags this removes a file or a link itself, not what the link points to, and it
    // leaves a directory in place.
    unlinkat(AT_FDCWD, name.c_str(), 0);
    if (size == GLIMMO_TURN_NO_FILE) {
        return true;
    }
    process::FileDescriptor file(
        open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    // When the name cannot be created, as when a directory holds it, the bytes go to /dev/null.
    // Left unread, they would keep the connection readable, and waitForCommandOrClient would take
    // that for a client gone away.
    if (!file.valid()) {
        file = process::FileDescriptor(open("/dev/null", O_WRONLY | O_CLOEXEC));
    }
    return process::copyBytes(connection, file.get(), size);
}

// The first line of the output file (with its LF), the whole file when it
// has none; nothing when no regular file has that name.
std::optional<std::string> outputLine(const std::string& name) {
    // O_NONBLOCK keeps a FIFO left under this name from blocking the open until a writer comes.
    // The type is then checked on the open descriptor, so it is that of the very file read below.
    const process::FileDescriptor file(
        open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (!file.valid() || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    std::string line;
    char buffer[kReadChunk];
    for (;;) {
        const ssize_t count = read(file.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return line;
        }
        const std::string_view read(buffer, static_cast<std::size_t>(count));
        const std::size_t end = read.find('\n');
        // Reading stops at the first LF: a file holding "a\nb" gives "a\n".
        if (end != std::string_view::npos) {
            return line.append(read.substr(0, end + 1));
        }
        line.append(read);
    }
}

// Waits until the command ends, reaping the orphans the server adopts
// meanwhile; its wait status, or nothing when the client went away first.
std::optional<int> waitForCommandOrClient(pid_t command, int connection, int childSignals) {
    for (;;) {
        // There is no timeout here: a command that never ends is waited for until the client
        // closes its connection.
        pollfd watched[2] = {{connection, POLLIN | POLLRDHUP, 0}, {childSignals, POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        // The client sends nothing after its request: anything on the
        // connection means it has closed.
        if (watched[0].revents != 0) {
            return std::nullopt;
        }
        signalfd_siginfo information{};
        // The descriptor is non-blocking, so this drains it and stops. It must come before the
        // reaping: a child that ends after the last waitpid then raises a new signal that wakes
        // the next poll, while draining afterwards could swallow it.
        while (read(childSignals, &information, sizeof information) > 0) {
        }
        // Pending SIGCHLDs merge into one, so a single wake-up may stand for several ended
        // children; waitpid is repeated until it has no more to give.
        for (;;) {
            int status = 0;
            const pid_t ended = waitpid(-1, &status, WNOHANG);
            if (ended == command) {
                return status;
            }
            if (ended <= 0) {
                break;
            }
        }
    }
}

void answer(int connection, int status, const std::optional<std::string>& output) {
    // An empty output file gives size 0, a missing one GLIMMO_TURN_NO_FILE: the client creates an
    // empty file for the first and none for the second.
    const glimmo_turn_reply reply{GLIMMO_TURN_REPLY_MAGIC, status,
                                  output ? output->size() : GLIMMO_TURN_NO_FILE};
    if (process::writeAll(connection,
                          std::string_view(reinterpret_cast<const char*>(&reply), sizeof reply)) &&
        output) {
        process::writeAll(connection, *output);
    }
}

void serveTurn(int connection, int childSignals, std::optional<CommandRunner>& runner,
               std::string& lastCommand) {
    std::optional<TurnRequest> request = receiveRequest(connection);
    // Returning here leaves the runner unused, so the loop keeps it for the next connection.
    if (!request || !placeInput(connection, request->inputName, request->inputSize)) {
        return;
    }
    glimmo_timeline_step("server: request read");
    // A file left from an earlier turn must not pass for this command's output.
    unlinkat(AT_FDCWD, request->outputName.c_str(), 0);
    // The command reads nothing but its files: its standard input is the
    // stage's, /dev/null, never the judge's (a terminal, maybe).
    const int streams[3] = {STDIN_FILENO, request->streams[1].get(), request->streams[2].get()};
    const bool started = runner && runner->run(request->command, streams);
    lastCommand = request->command;
    glimmo_timeline_step("server: command handed to the runner");
    // The client reads its pipes until every write end is closed, so the server's copies must not
    // outlive their use.
    for (auto& stream : request->streams) {
        stream = process::FileDescriptor();
    }
    std::optional<int> ended;
    if (started) {
        ended = waitForCommandOrClient(runner->pid(), connection, childSignals);
    }
    glimmo_timeline_step("server: command ended");
    // A runner serves one turn; emptying it makes the loop fork the next one, after the sweep
    // below. The sweep precedes the answer so that no process left by the command can still change
    // the output file while it is read.
    runner.reset();
    endEveryOtherProcess();
    glimmo_timeline_step("server: turn's processes swept");
    if (started && !ended) {
        return;  // the client is gone: nobody to answer
    }
    // Without a wait status the command was never started, since a client gone away has returned
    // above.
    answer(connection, ended ? process::shellStatus(*ended) : kRefusedStatus,
           outputLine(request->outputName));
    glimmo_timeline_step("server: answered");
}

}  // namespace

void serveTurns(int listener, int stop, const StageLimits& limits) {
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    sigset_t childEnded;
    sigemptyset(&childEnded);
    sigaddset(&childEnded, SIGCHLD);
    // A signalfd delivers only signals that are blocked; otherwise SIGCHLD would be handled the
    // ordinary way and the poll would not wake.
    sigprocmask(SIG_BLOCK, &childEnded, nullptr);
    const process::FileDescriptor childSignals(
        signalfd(-1, &childEnded, SFD_NONBLOCK | SFD_CLOEXEC));
    const process::FileDescriptor nowhere(open("/dev/null", O_WRONLY | O_CLOEXEC));
    // /dev/null is opened before the ready byte goes out, so readiness is not announced if that
    // fails. The dup2 closes the original output yet keeps descriptor 1 taken, so no later file or
    // connection gets that number.
    if (!childSignals.valid() || !nowhere.valid() || !process::writeAll(STDOUT_FILENO, "r") ||
        dup2(nowhere.get(), STDOUT_FILENO) < 0) {
        sayFromTheSandbox(std::string("cannot serve the turns: ") + std::strerror(errno));
        return;
    }
    const std::optional<std::vector<std::string>> environment = shellEnvironment();
    std::optional<CommandRunner> runner;
    std::string lastCommand;
    for (;;) {
        // The next turn's command is forked while nothing else runs.
        if (!runner) {
            runner = CommandRunner::fork(limits, environment, lastCommand);
        }
        pollfd watched[2] = {{listener, POLLIN, 0}, {stop, POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Stop is looked at first, so a client waiting at the same moment is not accepted. Any
        // event on it counts, as a closed writer shows up as POLLHUP.
        if (watched[1].revents != 0 || (watched[0].revents & (POLLERR | POLLNVAL)) != 0) {
            return;
        }
        const process::FileDescriptor connection(accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
        // A failed accept, for instance of a client that has already gone, just leads to the next
        // round.
        if (connection.valid()) {
            glimmo_timeline_step("server: woke, connection accepted");
            serveTurn(connection.get(), childSignals.get(), runner, lastCommand);
        }
    }
}

}  // namespace glimmo::sandbox
