/*
 * Starts a program with fork and exec and finds out whether the new process got as far as exec.
 * spawn checks the options and does all allocating before the fork; the child then runs
 * becomeProgram, which sends a failed step and its errno back through a pipe. That pipe closes on
 * exec, so the parent, blocked in readReport, gets either a Report or the end of input. A report
 * becomes a ProcessError; otherwise the caller gets the pid.
 */
#include "process/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "process/child_steps.h"
#include "process/file_descriptor.h"
#include "process/wait.h"

namespace glimmo::process {

namespace {

// The steps of the new process before exec, in order; a failed one is
// reported to the parent by its number.
enum class Step : int {
    kProcessGroup,
    kParentDeathSignal,
    kParentGone,
    kSignals,
    kDirectory,
    kDescriptors,
    kBeforeExec,
    kExec,
};

// Sent as raw bytes between two copies of the same program, and small enough for a pipe to take in
// one piece.
struct Report {
    Step step;
    int error;
};

std::string stepName(Step step, const SpawnOptions& options) {
    switch (step) {
        case Step::kProcessGroup:
            return "a process group of its own";
        case Step::kParentDeathSignal:
            return "the parent-death signal";
        case Step::kParentGone:
            return "its parent ended";
        case Step::kSignals:
            return "resetting the signals";
        case Step::kDirectory:
            return options.directoryDescriptor >= 0 ? "the working directory"
                                                    : "the working directory " + options.directory;
        case Step::kDescriptors:
            return "placing the descriptors";
        case Step::kBeforeExec:
            return options.beforeExecStep;
        case Step::kExec:
            // exec has no step name, so the message reads just "cannot start NAME: No such file or
            // directory".
            break;
    }
    return "";
}

// Everything below runs in the new process: system calls only.

[[noreturn]] void fail(int reportTo, Step step) {
    // errno is taken first, before write can change it.
    const Report report{step, errno};
    // Nothing more can be done if the parent does not read it.
    [[maybe_unused]] const ssize_t written = write(reportTo, &report, sizeof report);
    // _exit, as exit would run the parent's exit handlers and flush its copied output buffers a
    // second time.
    _exit(kNotRunStatus);
}

struct Prepared {
    const SpawnOptions& options;
    char* const* argv;
    pid_t parent;
    int parkAbove;  // above every number a descriptor is placed at
};

[[noreturn]] void becomeProgram(const Prepared& prepared, int reportTo) {
    const SpawnOptions& options = prepared.options;
    if (options.ownProcessGroup && setpgid(0, 0) != 0) {
        fail(reportTo, Step::kProcessGroup);
    }
    if (options.parentDeathSignal != 0) {
        if (prctl(PR_SET_PDEATHSIG, options.parentDeathSignal, 0, 0, 0) != 0) {
            fail(reportTo, Step::kParentDeathSignal);
        }
        // A parent that ended before prctl took effect sends no signal any more; a changed getppid
        // shows that. No call has failed, so errno is set by hand.
        if (getppid() != prepared.parent) {
            errno = ESRCH;
            fail(reportTo, Step::kParentGone);
        }
    }
    if (options.resetSignals && !resetSignals()) {
        fail(reportTo, Step::kSignals);
    }
    // A descriptor wins over a path, and with neither the directory stays as it is. This comes
    // before placeDescriptors, which may close directoryDescriptor.
    if (options.directoryDescriptor >= 0 ? fchdir(options.directoryDescriptor) != 0
        : !options.directory.empty()     ? chdir(options.directory.c_str()) != 0
                                         : false) {
        fail(reportTo, Step::kDirectory);
    }
    const int movedReport = placeDescriptors(options.descriptors, prepared.parkAbove, reportTo);
    if (movedReport < 0) {
        fail(reportTo, Step::kDescriptors);
    }
    // The old number is closed or reused by now, so later failures must go to the new one.
    reportTo = movedReport;
    // Runs with the descriptors already in place. fail sends errno, so a step returning false
    // should leave its reason there.
    if (options.beforeExec && !options.beforeExec()) {
        fail(reportTo, Step::kBeforeExec);
    }
    if (options.searchPath) {
        execvp(prepared.argv[0], prepared.argv);
    } else {
        execv(prepared.argv[0], prepared.argv);
    }
    // exec returns only when it failed.
    fail(reportTo, Step::kExec);
}

// Back in the parent.

std::vector<char*> argumentPointers(std::vector<std::string>& arguments) {
    // The pointers lead into `arguments`, which must stay alive and unchanged until exec; the null
    // at the end is how exec finds the last one.
    std::vector<char*> pointers;
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Numbers 0 and 7 give 8; with nothing placed above standard error it is 3.
int firstFreeNumberAbove(const std::vector<PlacedDescriptor>& placed) {
    int highest = STDERR_FILENO;
    for (const PlacedDescriptor& one : placed) {
        highest = std::max(highest, one.number);
    }
    return highest + 1;
}

// What the new process reported before it ended, or nothing once exec closed
// the pipe.
std::optional<Report> readReport(int from) {
    Report report{};
    for (;;) {
        const ssize_t count = read(from, &report, sizeof report);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count == static_cast<ssize_t>(sizeof report)) {
            return report;
        }
        // 0 bytes means that the last write end closed without a report, as exec does.
        return std::nullopt;
    }
}

[[noreturn]] void throwStartError(const std::string& program, const std::string& step, int error,
                                  bool atExec) {
    const std::string where = step.empty() ? "" : step + ": ";
    throw ProcessError("cannot start " + program + ": " + where + std::strerror(error), error,
                       atExec);
}

}  // namespace

pid_t spawn(const SpawnOptions& options) {
    if (options.command.empty()) {
        throwStartError("a program", "no command", EINVAL, false);
    }
    const std::string& program = options.command.front();
    if (options.descriptors.size() > kMostPlaced) {
        throwStartError(program, "placing the descriptors", EMFILE, false);
    }
    for (const PlacedDescriptor& one : options.descriptors) {
        if (one.descriptor < 0 || one.number < 0) {
            throwStartError(program, "placing the descriptors", EBADF, false);
        }
    }
    // A copy, because exec takes pointers to non-const characters.
    std::vector<std::string> arguments = options.command;
    const std::vector<char*> argv = argumentPointers(arguments);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        throwStartError(program, "no pipe", errno, false);
    }
    // getpid is called before the fork, so that the child has its parent's number to compare with.
    const Prepared prepared{options, argv.data(), getpid(),
                            firstFreeNumberAbove(options.descriptors)};
    const pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        becomeProgram(prepared, report[1]);
    }
    // Saved because close may change errno.
    const int forkError = errno;
    // The parent's own write end must go before readReport, which would otherwise never see the
    // end of input.
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        throwStartError(program, "no process", forkError, false);
    }
    const std::optional<Report> failed = readReport(report[0]);
    close(report[0]);
    if (failed) {
        // The child has ended or is about to; waiting for it leaves no zombie behind.
        wait(pid);
        throwStartError(program, stepName(failed->step, options), failed->error,
                        failed->step == Step::kExec);
    }
    return pid;
}

pid_t spawnUnattended(SpawnOptions options, int output, int errors) {
    // Closed on return, when the child has its own copy: spawn comes back only after exec or a
    // failure.
    const FileDescriptor input(open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!input.valid()) {
        const int error = errno;
        throw ProcessError(std::string("cannot open /dev/null: ") + std::strerror(error), error,
                           false);
    }
    // Replaces any descriptors the caller had set; reading standard input gives the end at once.
    options.descriptors = {
        {input.get(), STDIN_FILENO}, {output, STDOUT_FILENO}, {errors, STDERR_FILENO}};
    options.ownProcessGroup = true;
    return spawn(options);
}

}  // namespace glimmo::process
