#include "sandbox/command_runner.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "process/all_bytes.h"
#include "process/child_steps.h"
#include "process/wait.h"
#include "sandbox/descriptor_message.h"
#include "sandbox/direct_command.h"
#include "sandbox/limited_command.h"
#include "sandbox/sandbox.h"
#include "timeline/timeline.h"

namespace glimmo::sandbox {

namespace {

constexpr int kStreams = 3;

// The command's length and its standard streams; false when the server is
// gone.
bool receiveOrder(int from, std::uint64_t& length, int (&streams)[kStreams]) {
    ReceivedMessage received = receiveWithDescriptors(from, &length, sizeof length, kStreams);
    if (received.count != sizeof length || received.truncated ||
        received.descriptors.size() != kStreams) {
        return false;
    }
    for (int i = 0; i < kStreams; ++i) {
        streams[i] = received.descriptors[static_cast<std::size_t>(i)].release();
    }
    return true;
}

// The command as the runner will start it: without the shell where a plain
// command allows, prepared before the limits are set, as nothing may be
// allocated after.
struct PreparedCommand {
    std::string text;
    std::optional<DirectCommand> direct;
};

PreparedCommand prepareCommand(std::string text,
                               const std::optional<std::vector<std::string>>& shellEnvironment) {
    PreparedCommand prepared{std::move(text), std::nullopt};
    if (shellEnvironment) {
        prepared.direct = DirectCommand::prepare(prepared.text, *shellEnvironment);
    }
    return prepared;
}

// The runner: waits for its order, then becomes the command, as the shell
// would have run it. All that does not depend on the turn is done before
// the order comes, while the judge is busy elsewhere: the signals reset, the
// limits but the address space's set, and the command of the turn before
// (`expected`, a game's command is the same at every turn) prepared. After
// the order come only the streams, the address space's limit and the exec.
[[noreturn]] void becomeCommand(int from, const StageLimits& limits,
                                const std::optional<std::vector<std::string>>& shellEnvironment,
                                const std::string& expected) {
    const bool signalsReset = process::resetSignals();
    const bool limited = setCommandLimitsButMemory(limits);
    const int limitError = errno;
    PreparedCommand prepared = prepareCommand(expected, shellEnvironment);
    std::uint64_t length = 0;
    int streams[kStreams] = {-1, -1, -1};
    if (!signalsReset || !receiveOrder(from, length, streams)) {
        _exit(process::kNotRunStatus);
    }
    glimmo_timeline_step("runner: woke");
    std::string command(length, '\0');
    if (!process::readExactly(from, command.data(), command.size())) {
        _exit(process::kNotRunStatus);
    }
    if (command != prepared.text) {
        prepared = prepareCommand(std::move(command), shellEnvironment);
    }
    const process::PlacedDescriptor placed[kStreams] = {
        {streams[0], STDIN_FILENO}, {streams[1], STDOUT_FILENO}, {streams[2], STDERR_FILENO}};
    if (process::placeDescriptors(placed, kStreams, -1) < 0) {
        _exit(process::kNotRunStatus);
    }
    if (!limited || !setCommandMemoryLimit(limits)) {
        sayFromTheSandbox(std::string("cannot set the command's limits: ") +
                          std::strerror(limited ? errno : limitError));
        _exit(kRefusedStatus);
    }
    glimmo_timeline_step(prepared.direct ? "runner: exec of the program"
                                         : "runner: exec of the shell");
    if (prepared.direct) {
        prepared.direct->execute();
    }
    // The shell named as the C library's system() names it, so that what it
    // says begins as the judge's own shell's does.
    char shell[] = "sh";
    char option[] = "-c";
    char* const argv[] = {shell, option, prepared.text.data(), nullptr};
    execv("/bin/sh", argv);
    _exit(process::kNotRunStatus);
}

}  // namespace

std::optional<CommandRunner> CommandRunner::fork(
    const StageLimits& limits, const std::optional<std::vector<std::string>>& shellEnvironment,
    const std::string& expected) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return std::nullopt;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        close(ends[0]);
        becomeCommand(ends[1], limits, shellEnvironment, expected);
    }
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        return std::nullopt;
    }
    return CommandRunner(pid, process::FileDescriptor(ends[0]));
}

bool CommandRunner::run(const std::string& command, const int (&streams)[3]) {
    const std::uint64_t length = command.size();
    const ssize_t count =
        sendWithDescriptors(channel_.get(), &length, sizeof length, streams, kStreams);
    const bool sent = count == sizeof length && process::writeAll(channel_.get(), command);
    channel_ = process::FileDescriptor();
    return sent;
}

}  // namespace glimmo::sandbox
