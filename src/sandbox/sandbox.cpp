#include "sandbox/sandbox.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sandbox/bubblewrap_arguments.h"
#include "sandbox/process_cgroup.h"

namespace glimmo::sandbox {

namespace {

namespace fs = std::filesystem;

constexpr int kSignalStatusBase = 128;
// Besides the command's own processes, the pids cgroup holds bubblewrap's
// monitor and the sandbox's init.
constexpr std::int64_t kBubblewrapProcesses = 2;
// Where bubblewrap finds the write end of the status pipe.
constexpr int kStatusDescriptor = STDERR_FILENO + 1;
constexpr rlim_t kBytesPerMib = 1024 * 1024;

std::string refusal(const std::string& why) {
    return "glimmo sandbox: cannot make a sandbox: " + why + "; the command was not run";
}

// The reason no sandbox can be made with this request, or nothing.
std::optional<std::string> checkRequest(const SandboxRequest& request,
                                        const std::string& workingDirectory) {
    if (request.command.empty()) {
        return "no command given";
    }
    if (workingDirectory == "/") {
        return "the current directory is /, which would make the whole file system writable";
    }
    for (const std::string* program : {&request.bubblewrapPath, &request.prlimitPath}) {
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
    if (limits.memoryMib < 1 || limits.processes < 1 || limits.fileSizeMib < 1) {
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

// In the child: nothing of this process but the standard streams and the
// status pipe reaches bubblewrap; the child dies with this process, so that
// killing `glimmo sandbox` ends the sandbox; it joins the pids cgroup if there
// is one. Then bubblewrap replaces it.
// Address space and file size, hard and soft; bubblewrap and everything it
// starts inherit them.
void setLimits(const SandboxLimits& limits) {
    const auto bytes = [](std::int64_t mib) {
        const auto limit = static_cast<std::uint64_t>(mib);
        const rlim_t value = limit > RLIM_INFINITY / kBytesPerMib
                                 ? RLIM_INFINITY
                                 : static_cast<rlim_t>(limit) * kBytesPerMib;
        return rlimit{value, value};
    };
    const rlimit memory = bytes(limits.memoryMib);
    const rlimit fileSize = bytes(limits.fileSizeMib);
    if (setrlimit(RLIMIT_AS, &memory) != 0 || setrlimit(RLIMIT_FSIZE, &fileSize) != 0) {
        _exit(kRefusedStatus);
    }
}

[[noreturn]] void startBubblewrap(const std::string& bubblewrap, std::vector<char*>& argv,
                                  int statusWriter, const ProcessCgroup* cgroup, pid_t parent,
                                  const SandboxLimits& limits) {
    prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    if (getppid() != parent) {
        _exit(kRefusedStatus);
    }
    if (cgroup != nullptr && !cgroup->enter()) {
        _exit(kRefusedStatus);
    }
    if (statusWriter == kStatusDescriptor) {
        fcntl(statusWriter, F_SETFD, 0);
    } else if (dup2(statusWriter, kStatusDescriptor) < 0) {
        _exit(kRefusedStatus);
    }
    closefrom(kStatusDescriptor + 1);
    setLimits(limits);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(bubblewrap.c_str(), argv.data());
    _exit(kRefusedStatus);
}

// Everything bubblewrap writes on the status pipe until it closes it.
std::string readAll(int descriptor) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(descriptor, buffer, sizeof buffer);
        if (count > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            return text;
        }
    }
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
    if (const auto why = checkRequest(request, workingDirectory)) {
        err = refusal(*why);
        return kRefusedStatus;
    }
    const bool asRoot = geteuid() == 0;
    std::optional<ProcessCgroup> cgroup =
        asRoot ? ProcessCgroup::create(request.limits.processes + kBubblewrapProcesses)
               : std::nullopt;
    if (asRoot) {
        if (!cgroup) {
            err = refusal(
                "run as root, the number of processes can only be bounded by a pids cgroup, and "
                "none can be made here");
            return kRefusedStatus;
        }
    }

    int status[2];
    if (pipe2(status, O_CLOEXEC) != 0) {
        err = refusal(std::string("no pipe: ") + std::strerror(errno));
        return kRefusedStatus;
    }
    SandboxRequest absolute = request;
    absolute.allowedPaths = absolutePaths(request.allowedPaths);
    std::vector<std::string> arguments = bubblewrapArguments(
        absolute, SandboxPlace{workingDirectory, kStatusDescriptor, !cgroup.has_value()});
    arguments.insert(arguments.begin(), "bwrap");
    std::vector<char*> argv = argumentPointers(arguments);

    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        close(status[0]);
        startBubblewrap(request.bubblewrapPath, argv, status[1], cgroup ? &*cgroup : nullptr,
                        parent, request.limits);
    }
    close(status[1]);
    if (child < 0) {
        close(status[0]);
        err = refusal(std::string("no process: ") + std::strerror(errno));
        return kRefusedStatus;
    }
    const std::string report = readAll(status[0]);
    close(status[0]);
    const int waitStatus = waitFor(child);
    // bubblewrap reports the command's pid once the namespaces exist; without
    // it, it failed before anything ran.
    if (report.find("\"child-pid\"") == std::string::npos) {
        err = refusal("bubblewrap could not set it up (see its message above)");
        return kRefusedStatus;
    }
    if (WIFSIGNALED(waitStatus)) {
        return kSignalStatusBase + WTERMSIG(waitStatus);
    }
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : kRefusedStatus;
}

}  // namespace glimmo::sandbox
