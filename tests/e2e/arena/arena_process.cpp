/*
 * Starts programs with their standard streams tied to files, waits for them, and looks through
 * /proc for processes that still belong to a directory. runToEnd joins the start and the wait, and
 * reads the captured files only after the program has ended. A caller of startProgram keeps the
 * pid and hands it to waitForProgram itself.
 */
#include "e2e/arena/arena_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "process/all_bytes.h"
#include "process/spawn.h"
#include "process/wait.h"
#include "support/file_bytes.h"

namespace glimmo::e2e {

namespace fs = std::filesystem;

namespace {

// The process's command line ("" when it is gone or a zombie).
std::string commandLineOf(const std::string& processDirectory) {
    // The kernel puts a zero byte after each argument, so the text holds several strings in one. A
    // search still finds a path that lies within one argument.
    const int fd = open((processDirectory + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return "";
    }
    std::string text;
    process::readAll(fd, text);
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
    // Close-on-exec keeps these descriptors out of other programs started meanwhile; the child
    // gets them only as its standard streams.
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    process::SpawnOptions options;
    options.command = command;
    options.searchPath = true;
    options.directory = directory;
    options.descriptors = {{input, STDIN_FILENO}, {out, STDOUT_FILENO}, {err, STDERR_FILENO}};
    const auto closeFiles = [&] {
        for (const int fd : {input, out, err}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    };
    // The parent's copies are closed whether or not the spawn succeeds, so repeated starts do not
    // use up descriptors.
    try {
        const pid_t pid = process::spawn(options);
        closeFiles();
        return pid;
    } catch (...) {
        closeFiles();
        throw;
    }
}

int waitForProgram(pid_t pid) { return process::shellStatus(process::wait(pid)); }

ProgramResult runToEnd(const std::vector<std::string>& command, const std::string& directory) {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/glimmo_capture_XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    const std::string capture = pattern;
    ProgramResult result;
    // Files rather than pipes take the output, so a program that prints much cannot block while
    // nobody reads.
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
        // A process may end during the scan, or its link may be unreadable. The error code then
        // leaves an empty path, which matches nothing, instead of throwing.
        const std::string cwd = fs::read_symlink(entry.path() / "cwd", cwdError).string();
        // The added slash keeps /tmp/ab from counting as under /tmp/a.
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
        // The scan comes before the time check, so even zero seconds gives one real look, and the
        // list returned is always fresh.
        if (left.empty() || std::chrono::steady_clock::now() > until) {
            return left;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace glimmo::e2e
