#include "e2e/arena/arena_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/file_bytes.h"

namespace glimmo::e2e {

namespace fs = std::filesystem;

namespace {

// The process's command line ("" when it is gone or a zombie).
std::string commandLineOf(const std::string& processDirectory) {
    const int fd = open((processDirectory + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return "";
    }
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return text;
}

}  // namespace

std::vector<std::string> emulated(const std::string& program) {
    const std::string emulator = GLIMMO_EMULATOR;
    if (emulator.empty()) {
        return {program};
    }
    return {emulator, program};
}

pid_t startProgram(const std::vector<std::string>& command, const std::string& directory,
                   const std::string& outPath, const std::string& errPath) {
    std::vector<std::string> words = command;
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        const int input = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (input < 0 || out < 0 || err < 0 || dup2(input, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0 || chdir(directory.c_str()) != 0) {
            _exit(126);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int waitForProgram(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error("waitpid failed");
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ProgramResult runToEnd(const std::vector<std::string>& command, const std::string& directory) {
    char pattern[] = "/tmp/glimmo_capture_XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    const std::string capture = pattern;
    ProgramResult result;
    result.exitStatus =
        waitForProgram(startProgram(command, directory, capture + "/out", capture + "/err"));
    result.out = test_support::readFile(capture + "/out");
    result.err = test_support::readFile(capture + "/err");
    fs::remove_all(capture);
    return result;
}

std::vector<pid_t> processesUnder(const std::string& root) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid == getpid()) {
            continue;
        }
        const std::string commandLine = commandLineOf(entry.path().string());
        std::error_code cwdError;
        const std::string cwd = fs::read_symlink(entry.path() / "cwd", cwdError).string();
        const bool underRoot = cwd.rfind(root + "/", 0) == 0;
        if (commandLine.find(root) != std::string::npos || underRoot) {
            found.push_back(pid);
        }
    }
    return found;
}

std::vector<pid_t> processesLeftUnder(const std::string& root, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        auto left = processesUnder(root);
        if (left.empty() || std::chrono::steady_clock::now() > until) {
            return left;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace glimmo::e2e
