#include "sandbox/sandbox.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sandbox/bubblewrap_arguments.h"
#include "sandbox/file_descriptors.h"
#include "sandbox/output_relay.h"
#include "sandbox/sandbox_cgroups.h"
#include "sandbox/stage.h"
#include "sandbox/working_directory_copy.h"

namespace glimmo::sandbox {

namespace {

namespace fs = std::filesystem;

constexpr int kSignalStatusBase = 128;
// Besides the command's own processes, the sandbox holds bubblewrap's
// monitor (in the pids cgroup only), the sandbox's init and the stage.
constexpr std::int64_t kBubblewrapProcesses = 3;
constexpr std::int64_t kProcessesBesideTheCommand = 2;
// Where bubblewrap finds the write end of the status pipe; the archive
// descriptors follow it.
constexpr int kStatusDescriptor = STDERR_FILENO + 1;
constexpr std::uint64_t kBytesPerMib = 1024 * 1024;
constexpr std::size_t kMaxStatusBytes = 64 * 1024;
// Where the child's descriptors are parked before they are put in place.
constexpr int kParkedDescriptors = 10;

std::string refusal(const std::string& why) {
    return "glimmo sandbox: cannot make a sandbox: " + why + "; the command was not run";
}

// The reason no sandbox can be made with this request, or nothing.
std::optional<std::string> checkRequest(const SandboxRequest& request,
                                        const std::string& workingDirectory,
                                        const std::string& stageProgram) {
    if (request.command.empty()) {
        return "no command given";
    }
    if (workingDirectory == "/") {
        return "the current directory is /, which would make the whole file system writable";
    }
    for (const std::string* program : {&request.bubblewrapPath, &stageProgram}) {
        if (access(program->c_str(), X_OK) != 0) {
            return *program + " cannot be run (" + std::strerror(errno) + ")";
        }
    }
    for (const std::string& path : request.allowedPaths) {
        struct stat info {};
        if (stat(path.c_str(), &info) != 0) {
            return "--allow " + path + ": " + std::strerror(errno);
        }
    }
    const SandboxLimits& limits = request.limits;
    if (limits.memoryMib < 1 || limits.processes < 1 || limits.fileSizeMib < 1 ||
        limits.diskMib < 1) {
        return "every limit must be at least 1";
    }
    return std::nullopt;
}

std::vector<std::string> absolutePaths(const std::vector<std::string>& paths) {
    std::vector<std::string> absolute;
    for (const std::string& path : paths) {
        absolute.push_back(fs::absolute(path).lexically_normal().string());
    }
    return absolute;
}

std::vector<char*> argumentPointers(std::vector<std::string>& arguments) {
    std::vector<char*> pointers;
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

std::string ownExecutable() {
    std::error_code error;
    const fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

StageLimits stageLimitsFor(const SandboxLimits& limits, bool processesByCgroup) {
    const auto bytes = [](std::int64_t mib) {
        const auto value = static_cast<std::uint64_t>(mib);
        return value > RLIM_INFINITY / kBytesPerMib ? static_cast<std::uint64_t>(RLIM_INFINITY)
                                                    : value * kBytesPerMib;
    };
    return {bytes(limits.memoryMib), bytes(limits.fileSizeMib), bytes(limits.diskMib),
            processesByCgroup
                ? 0
                : static_cast<std::uint64_t>(limits.processes + kProcessesBesideTheCommand)};
}

// The pipes between this process and the sandbox: this process's end first.
struct Pipe {
    FileDescriptor ours;
    FileDescriptor theirs;
};
std::optional<Pipe> makePipe(bool weRead) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    return weRead ? Pipe{FileDescriptor(ends[0]), FileDescriptor(ends[1])}
                  : Pipe{FileDescriptor(ends[1]), FileDescriptor(ends[0])};
}

// In the child: the sandbox's pipes become its standard output and error,
// the status descriptor and the two archive descriptors; nothing else of this
// process reaches bubblewrap. The child dies with this process, so that
// killing `glimmo sandbox` ends the sandbox; it joins the cgroups if there
// are any. Then bubblewrap replaces it.
[[noreturn]] void startBubblewrap(const std::string& bubblewrap, std::vector<char*>& argv,
                                  const int (&sandboxEnds)[5], const SandboxCgroups* cgroups,
                                  pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    if (getppid() != parent) {
        _exit(kRefusedStatus);
    }
    if (cgroups != nullptr && !cgroups->enter()) {
        _exit(kRefusedStatus);
    }
    constexpr int kTargets[5] = {STDOUT_FILENO, STDERR_FILENO, kStatusDescriptor,
                                 kArchiveInDescriptor, kArchiveOutDescriptor};
    int parked[5];
    for (int i = 0; i < 5; ++i) {
        parked[i] = fcntl(sandboxEnds[i], F_DUPFD_CLOEXEC, kParkedDescriptors);
        if (parked[i] < 0) {
            _exit(kRefusedStatus);
        }
    }
    for (int i = 0; i < 5; ++i) {
        if (dup2(parked[i], kTargets[i]) < 0) {
            _exit(kRefusedStatus);
        }
    }
    closefrom(kArchiveOutDescriptor + 1);
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(bubblewrap.c_str(), argv.data());
    _exit(kRefusedStatus);
}

RelayedPipe relayedPipe(int from, int to, std::uint64_t maxKept) {
    RelayedPipe pipe;
    pipe.from = from;
    pipe.to = to;
    pipe.maxKept = maxKept;
    return pipe;
}

int waitFor(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return status;
}

}  // namespace

int runSandboxed(const SandboxRequest& request, std::string& err) {
    std::error_code error;
    const std::string workingDirectory = fs::current_path(error).string();
    if (error) {
        err = refusal("the current directory cannot be found");
        return kRefusedStatus;
    }
    const std::string stageProgram =
        request.stageProgram.empty() ? ownExecutable() : request.stageProgram;
    if (const auto why = checkRequest(request, workingDirectory, stageProgram)) {
        err = refusal(*why);
        return kRefusedStatus;
    }
    const FileDescriptor directory(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string why;
    const std::optional<WorkingDirectoryCopy> copy =
        directory.valid()
            ? WorkingDirectoryCopy::scan(directory.get(), request.privateNames,
                                         stageLimitsFor(request.limits, true).diskBytes, why)
            : std::nullopt;
    if (!copy) {
        err = refusal(why.empty() ? "the current directory cannot be read" : why);
        return kRefusedStatus;
    }
    const bool asRoot = geteuid() == 0;
    const std::optional<SandboxCgroups> cgroups =
        asRoot
            ? SandboxCgroups::create({processLimit(request.limits.processes + kBubblewrapProcesses),
                                      memoryLimit(static_cast<std::int64_t>(
                                          stageLimitsFor(request.limits, true).memoryBytes))})
            : std::nullopt;
    if (asRoot) {
        if (!cgroups) {
            err = refusal(
                "run as root, the number of processes and the memory can only be bounded by "
                "pids and memory cgroups, and they cannot be made here");
            return kRefusedStatus;
        }
    }

    std::optional<Pipe> pipes[5] = {makePipe(true), makePipe(true), makePipe(true), makePipe(false),
                                    makePipe(true)};
    for (const auto& pipe : pipes) {
        if (!pipe) {
            err = refusal(std::string("no pipe: ") + std::strerror(errno));
            return kRefusedStatus;
        }
    }
    SandboxRequest absolute = request;
    absolute.allowedPaths = absolutePaths(request.allowedPaths);
    std::vector<std::string> arguments = bubblewrapArguments(
        absolute, SandboxPlace{workingDirectory, kStatusDescriptor, stageProgram,
                               stageLimitsFor(request.limits, cgroups.has_value())});
    arguments.insert(arguments.begin(), "bwrap");
    std::vector<char*> argv = argumentPointers(arguments);

    // Written to pipes whose reader may be gone: the writes fail instead.
    signal(SIGPIPE, SIG_IGN);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        const int sandboxEnds[5] = {pipes[0]->theirs.get(), pipes[1]->theirs.get(),
                                    pipes[2]->theirs.get(), pipes[3]->theirs.get(),
                                    pipes[4]->theirs.get()};
        startBubblewrap(request.bubblewrapPath, argv, sandboxEnds, cgroups ? &*cgroups : nullptr,
                        parent);
    }
    for (auto& pipe : pipes) {
        pipe->theirs = FileDescriptor();
    }
    if (child < 0) {
        err = refusal(std::string("no process: ") + std::strerror(errno));
        return kRefusedStatus;
    }
    // The archive goes in while the output comes out, so that neither side
    // waits for the other.
    std::thread feeder([&copy, in = std::move(pipes[3]->ours)] { copy->writeArchive(in.get()); });
    RelayedPipe out = relayedPipe(pipes[0]->ours.get(), STDOUT_FILENO, 0);
    RelayedPipe errors = relayedPipe(pipes[1]->ours.get(), STDERR_FILENO, 0);
    RelayedPipe status = relayedPipe(pipes[2]->ours.get(), -1, kMaxStatusBytes);
    RelayedPipe changes = relayedPipe(pipes[4]->ours.get(), -1, copy->maxArchiveBytes());
    relayUntilClosed({&out, &errors, &status, &changes});
    const int waitStatus = waitFor(child);
    feeder.join();
    // bubblewrap reports the command's pid once the namespaces exist; without
    // it, it failed before anything ran.
    if (status.kept.find("\"child-pid\"") == std::string::npos) {
        err = refusal("bubblewrap could not set it up (see its message above)");
        return kRefusedStatus;
    }
    if (!changes.overflowed) {
        copy->applyChanges(changes.kept);
    }
    if (WIFSIGNALED(waitStatus)) {
        return kSignalStatusBase + WTERMSIG(waitStatus);
    }
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : kRefusedStatus;
}

}  // namespace glimmo::sandbox
