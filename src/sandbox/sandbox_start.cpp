#include "sandbox/sandbox_start.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "process/all_bytes.h"
#include "process/spawn.h"
#include "sandbox/bubblewrap_arguments.h"
#include "sandbox/sandbox_limits.h"
#include "sandbox/stage.h"

namespace glimmo::sandbox {

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kProcessesBesideTheCommand = 2;
constexpr std::uint64_t kBytesPerMib = 1024 * 1024;
// Where bubblewrap reads its options from, so that no process list of the
// host shows them (the passed variables' values among them); the stage closes
// it with every other descriptor it was not given.
constexpr int kArgumentsDescriptor = kChannelDescriptor + 1;
// One core's worth of processor time, for all of a sandbox's processes.
constexpr std::int64_t kProcessorPeriodMicroseconds = 100000;

// The reason no sandbox can be made with this request, or nothing.
std::optional<std::string> checkRequest(const SandboxRequest& request,
                                        const std::string& workingDirectory,
                                        const std::string& stageProgram, bool servesTurns) {
    if (request.command.empty() && !servesTurns) {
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
    for (const std::string& name : request.passedVariables) {
        if (std::getenv(name.c_str()) == nullptr) {
            return "--env " + name + ": no such variable is set";
        }
    }
    for (const LimitOption& limit : kLimitOptions) {
        if (!isWithin(limit, request.limits.*limit.field)) {
            return limit.option() + " must be from 1 to " + std::to_string(limit.most);
        }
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
                : static_cast<std::uint64_t>(limits.processes + kProcessesBesideTheCommand),
            static_cast<std::uint64_t>(limits.files)};
}

// The passed variables with their values, as this process has them.
std::vector<std::pair<std::string, std::string>> passedValues(const SandboxRequest& request) {
    std::vector<std::pair<std::string, std::string>> variables;
    for (const std::string& name : request.passedVariables) {
        const char* value = std::getenv(name.c_str());
        variables.emplace_back(name, value == nullptr ? "" : value);
    }
    return variables;
}

// The arguments, each ended by a NUL, in an anonymous file read from its
// start.
process::FileDescriptor argumentsFile(const std::vector<std::string>& arguments) {
    process::FileDescriptor file(memfd_create("bubblewrap-arguments", MFD_CLOEXEC));
    std::string bytes;
    for (const std::string& argument : arguments) {
        bytes.append(argument).push_back('\0');
    }
    if (!file.valid() || !process::writeAll(file.get(), bytes) ||
        lseek(file.get(), 0, SEEK_SET) != 0) {
        refuse(std::string("cannot pass bubblewrap its arguments: ") + std::strerror(errno));
    }
    return file;
}

// A pipe: this process's end first.
struct Pipe {
    process::FileDescriptor ours;
    process::FileDescriptor theirs;
};
// A pipe of this process's with bubblewrap, and the number its end has there.
struct SandboxPipe {
    Pipe pipe;
    int number;
};

// The pipes with bubblewrap: its standard output and error, its status, the
// archive in and the changes out.
struct SandboxPipes {
    SandboxPipe output;
    SandboxPipe errors;
    SandboxPipe status;
    SandboxPipe archiveIn;
    SandboxPipe changes;

    std::array<SandboxPipe*, 5> all() { return {&output, &errors, &status, &archiveIn, &changes}; }
};

Pipe makePipe(bool weRead) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        refuse(std::string("no pipe: ") + std::strerror(errno));
    }
    return weRead ? Pipe{process::FileDescriptor(ends[0]), process::FileDescriptor(ends[1])}
                  : Pipe{process::FileDescriptor(ends[1]), process::FileDescriptor(ends[0])};
}

// Starts bubblewrap with the sandbox's ends of the pipes as its standard
// output and error, the status descriptor and the two archive descriptors
// (and the channel, if there is one), and nothing else of this process but
// its standard input. It dies with this process, so that killing the caller
// ends the sandbox, and enters the cgroups, if there are any, just before
// exec: nothing is allocated once it is in them. The pipes' ends are closed
// here once it runs.
pid_t startBubblewrap(const std::string& bubblewrap, const std::vector<std::string>& arguments,
                      SandboxPipes& pipes, int channel, const SandboxCgroups* cgroups) {
    // The options through the descriptor; bubblewrap takes the command (the
    // stage's words and the player's command) only on its command line.
    const auto commandStart = std::find(arguments.begin(), arguments.end(), "--");
    const process::FileDescriptor nothing(open("/dev/null", O_RDONLY | O_CLOEXEC));
    const process::FileDescriptor argumentList =
        argumentsFile(std::vector<std::string>(arguments.begin(), commandStart));
    if (!nothing.valid()) {
        refuse(std::string("cannot open /dev/null: ") + std::strerror(errno));
    }
    process::SpawnOptions options;
    options.command = {bubblewrap, "--args", std::to_string(kArgumentsDescriptor)};
    options.command.insert(options.command.end(), commandStart, arguments.end());
    options.descriptors.push_back({nothing.get(), STDIN_FILENO});
    for (const SandboxPipe* one : pipes.all()) {
        options.descriptors.push_back({one->pipe.theirs.get(), one->number});
    }
    if (channel >= 0) {
        options.descriptors.push_back({channel, kChannelDescriptor});
    }
    options.descriptors.push_back({argumentList.get(), kArgumentsDescriptor});
    options.parentDeathSignal = SIGKILL;
    if (cgroups != nullptr) {
        options.beforeExec = [cgroups] { return cgroups->enter(); };
        options.beforeExecStep = "entering the sandbox's cgroups";
    }
    try {
        const pid_t child = process::spawn(options);
        for (SandboxPipe* one : pipes.all()) {
            one->pipe.theirs.reset();
        }
        return child;
    } catch (const process::ProcessError& error) {
        refuse(error.what());
    }
}

}  // namespace

void refuse(const std::string& why) {
    throw SandboxRefused("glimmo sandbox: cannot make a sandbox: " + why +
                         "; the command was not run");
}

std::unique_ptr<StartedSandbox> StartedSandbox::start(const SandboxRequest& request, int channel) {
    std::unique_ptr<StartedSandbox> sandbox(new StartedSandbox());
    const bool servesTurns = channel >= 0;
    std::error_code error;
    sandbox->workingDirectory_ = fs::current_path(error).string();
    if (error) {
        refuse("the current directory cannot be found");
    }
    const std::string stageProgram =
        request.stageProgram.empty() ? ownExecutable() : request.stageProgram;
    if (const auto why =
            checkRequest(request, sandbox->workingDirectory_, stageProgram, servesTurns)) {
        refuse(*why);
    }
    sandbox->directory_ = process::FileDescriptor(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string why;
    if (sandbox->directory_.valid()) {
        sandbox->copy_ =
            WorkingDirectoryCopy::scan(sandbox->directory_.get(), request.privateNames,
                                       stageLimitsFor(request.limits, true).diskBytes, why);
    }
    if (!sandbox->copy_) {
        refuse(why.empty() ? "the current directory cannot be read" : why);
    }
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        auto cgroups =
            SandboxCgroups::create({processLimit(request.limits.processes + kSandboxOwnProcesses),
                                    memoryLimit(static_cast<std::int64_t>(
                                        stageLimitsFor(request.limits, true).memoryBytes)),
                                    processorLimit(kProcessorPeriodMicroseconds)});
        if (cgroups) {
            sandbox->cgroups_.emplace(std::move(*cgroups));
        }
        if (!sandbox->cgroups_) {
            refuse(
                "run as root, the number of processes and the memory can only be bounded by "
                "pids and memory cgroups, and they cannot be made here");
        }
    }

    SandboxPipes pipes{{makePipe(true), STDOUT_FILENO},
                       {makePipe(true), STDERR_FILENO},
                       {makePipe(true), kBubblewrapStatusDescriptor},
                       {makePipe(false), kArchiveInDescriptor},
                       {makePipe(true), kArchiveOutDescriptor}};
    SandboxRequest absolute = request;
    absolute.allowedPaths = absolutePaths(request.allowedPaths);
    const std::vector<std::string> arguments = bubblewrapArguments(
        absolute, SandboxPlace{kBubblewrapStatusDescriptor, stageProgram,
                               stageLimitsFor(request.limits, sandbox->cgroups_.has_value()),
                               servesTurns, passedValues(request)});
    sandbox->bubblewrap_ = startBubblewrap(request.bubblewrapPath, arguments, pipes, channel,
                                           sandbox->cgroups_ ? &*sandbox->cgroups_ : nullptr);
    sandbox->output = std::move(pipes.output.pipe.ours);
    sandbox->errors = std::move(pipes.errors.pipe.ours);
    sandbox->status = std::move(pipes.status.pipe.ours);
    sandbox->archiveIn = std::move(pipes.archiveIn.pipe.ours);
    sandbox->changes = std::move(pipes.changes.pipe.ours);
    return sandbox;
}

bool bubblewrapSetUp(const std::string& statusOutput) {
    return statusOutput.find("\"child-pid\"") != std::string::npos;
}

}  // namespace glimmo::sandbox
