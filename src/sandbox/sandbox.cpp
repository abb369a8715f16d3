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
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "process/spawn.h"
#include "process/wait.h"
#include "sandbox/bubblewrap_arguments.h"
#include "sandbox/file_descriptors.h"
#include "sandbox/output_relay.h"
#include "sandbox/sandbox_cgroups.h"
#include "sandbox/stage.h"
#include "sandbox/working_directory_copy.h"

namespace glimmo::sandbox {

namespace {

namespace fs = std::filesystem;

// Besides the command's own processes, the sandbox holds bubblewrap's
// monitor (in the pids cgroup only), the sandbox's init and the stage.
constexpr std::int64_t kBubblewrapProcesses = 3;
constexpr std::int64_t kProcessesBesideTheCommand = 2;
// Where bubblewrap finds the write end of the status pipe; the archive
// descriptors follow it.
constexpr int kStatusDescriptor = STDERR_FILENO + 1;
constexpr std::uint64_t kBytesPerMib = 1024 * 1024;
constexpr std::size_t kMaxStatusBytes = 64 * 1024;

[[noreturn]] void refuse(const std::string& why) {
    throw SandboxRefused("glimmo sandbox: cannot make a sandbox: " + why +
                         "; the command was not run");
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

// Starts bubblewrap with the sandbox's ends of the pipes as its standard
// output and error, the status descriptor and the two archive descriptors, and
// nothing else of this process but its standard input. It dies with this
// process, so that killing `glimmo sandbox` ends the sandbox, and enters the
// cgroups, if there are any, just before exec: nothing is allocated once it
// is in them. The pipes' ends are closed here once it runs.
pid_t startBubblewrap(const std::string& bubblewrap, const std::vector<std::string>& arguments,
                      std::optional<Pipe> (&pipes)[5], const SandboxCgroups* cgroups) {
    constexpr int kTargets[5] = {STDOUT_FILENO, STDERR_FILENO, kStatusDescriptor,
                                 kArchiveInDescriptor, kArchiveOutDescriptor};
    process::SpawnOptions options;
    options.command = arguments;
    options.command.insert(options.command.begin(), bubblewrap);
    for (int i = 0; i < 5; ++i) {
        options.descriptors.push_back({pipes[i]->theirs.get(), kTargets[i]});
    }
    options.parentDeathSignal = SIGKILL;
    if (cgroups != nullptr) {
        options.beforeExec = [cgroups] { return cgroups->enter(); };
        options.beforeExecStep = "entering the sandbox's cgroups";
    }
    try {
        const pid_t child = process::spawn(options);
        for (auto& pipe : pipes) {
            pipe->theirs = FileDescriptor();
        }
        return child;
    } catch (const process::ProcessError& error) {
        refuse(error.what());
    }
}

RelayedPipe relayedPipe(int from, int to, std::uint64_t maxKept) {
    RelayedPipe pipe;
    pipe.from = from;
    pipe.to = to;
    pipe.maxKept = maxKept;
    return pipe;
}

}  // namespace

int runSandboxed(const SandboxRequest& request) {
    std::error_code error;
    const std::string workingDirectory = fs::current_path(error).string();
    if (error) {
        refuse("the current directory cannot be found");
    }
    const std::string stageProgram =
        request.stageProgram.empty() ? ownExecutable() : request.stageProgram;
    if (const auto why = checkRequest(request, workingDirectory, stageProgram)) {
        refuse(*why);
    }
    const FileDescriptor directory(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string why;
    const std::optional<WorkingDirectoryCopy> copy =
        directory.valid()
            ? WorkingDirectoryCopy::scan(directory.get(), request.privateNames,
                                         stageLimitsFor(request.limits, true).diskBytes, why)
            : std::nullopt;
    if (!copy) {
        refuse(why.empty() ? "the current directory cannot be read" : why);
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
            refuse(
                "run as root, the number of processes and the memory can only be bounded by "
                "pids and memory cgroups, and they cannot be made here");
        }
    }

    std::optional<Pipe> pipes[5] = {makePipe(true), makePipe(true), makePipe(true), makePipe(false),
                                    makePipe(true)};
    for (const auto& pipe : pipes) {
        if (!pipe) {
            refuse(std::string("no pipe: ") + std::strerror(errno));
        }
    }
    SandboxRequest absolute = request;
    absolute.allowedPaths = absolutePaths(request.allowedPaths);
    std::vector<std::string> arguments = bubblewrapArguments(
        absolute, SandboxPlace{workingDirectory, kStatusDescriptor, stageProgram,
                               stageLimitsFor(request.limits, cgroups.has_value())});
    // Written to pipes whose reader may be gone: the writes fail instead.
    signal(SIGPIPE, SIG_IGN);
    const pid_t child =
        startBubblewrap(request.bubblewrapPath, arguments, pipes, cgroups ? &*cgroups : nullptr);
    // The archive goes in while the output comes out, so that neither side
    // waits for the other.
    std::thread feeder([&copy, in = std::move(pipes[3]->ours)] { copy->writeArchive(in.get()); });
    RelayedPipe out = relayedPipe(pipes[0]->ours.get(), STDOUT_FILENO, 0);
    RelayedPipe errors = relayedPipe(pipes[1]->ours.get(), STDERR_FILENO, 0);
    RelayedPipe status = relayedPipe(pipes[2]->ours.get(), -1, kMaxStatusBytes);
    RelayedPipe changes = relayedPipe(pipes[4]->ours.get(), -1, copy->maxArchiveBytes());
    relayUntilClosed({&out, &errors, &status, &changes});
    const int waitStatus = process::wait(child);
    feeder.join();
    // bubblewrap reports the command's pid once the namespaces exist; without
    // it, it failed before anything ran.
    if (status.kept.find("\"child-pid\"") == std::string::npos) {
        refuse("bubblewrap could not set it up (see its message above)");
    }
    if (!changes.overflowed) {
        copy->applyChanges(changes.kept);
    }
    return process::shellStatus(waitStatus);
}

}  // namespace glimmo::sandbox
