#include "files/player_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "timeline/timeline.h"

namespace glimmo {

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

// Everything the judge changes about its own signal handling for one run, put
// back as it was when the run is over.
//
// SIGCHLD, SIGINT and SIGQUIT are blocked, so that they queue up for the wait
// below instead of being acted on: the end of a child wakes the wait at once,
// and Ctrl-C or Ctrl-\ sent to the judge are passed on to the player instead
// of ending the judge. SIGCHLD gets its default action meanwhile, since an
// ignored SIGCHLD would let the kernel reap the shell before the judge saw it
// end.
//
// SIGTERM and SIGHUP, unless the judge ignores or blocks them, are blocked and
// waited for too: the player's group is not the judge's, so whoever ends the
// judge (a `timeout`, a closed terminal, a kill of the judge's group) would not
// reach the player. Such a signal ends the wait; the player is killed, and the
// caller lets the signal end the judge once the run is cleaned up.
//
// The judge also becomes the subreaper of its descendants, so that a process
// orphaned by the player is handed to the judge, which kills and reaps it,
// instead of to init. Where the system refuses this (some emulators do), the
// orphans are still killed with the group and init reaps them.
class RunSignals {
public:
    RunSignals() {
        sigemptyset(&waited_);
        sigaddset(&waited_, SIGCHLD);
        sigaddset(&waited_, SIGINT);
        sigaddset(&waited_, SIGQUIT);
        sigset_t blocked;
        pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
        for (const int signal : {SIGTERM, SIGHUP}) {
            if (!isIgnored(signal) && sigismember(&blocked, signal) == 0) {
                sigaddset(&waited_, signal);
            }
        }

        struct sigaction childDefault {};
        childDefault.sa_handler = SIG_DFL;
        sigemptyset(&childDefault.sa_mask);
        sigaction(SIGCHLD, &childDefault, &savedChildAction_);
        pthread_sigmask(SIG_BLOCK, &waited_, &savedMask_);

        int previous = 0;
        if (prctl(PR_GET_CHILD_SUBREAPER, &previous, 0, 0, 0) == 0 &&
            prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0) {
            subreaperChanged_ = true;
            previousSubreaper_ = previous;
        }
    }

    ~RunSignals() {
        if (subreaperChanged_) {
            prctl(PR_SET_CHILD_SUBREAPER, previousSubreaper_, 0, 0, 0);
        }
        discardPendingInterrupts();
        sigaction(SIGCHLD, &savedChildAction_, nullptr);
        pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
    }

    RunSignals(const RunSignals&) = delete;
    RunSignals& operator=(const RunSignals&) = delete;

    const sigset_t& waited() const { return waited_; }
    bool adoptsOrphans() const { return subreaperChanged_; }

private:
    static bool isIgnored(int signal) {
        struct sigaction action {};
        sigaction(signal, nullptr, &action);
        return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
    }

    // A Ctrl-C that came after the player had ended belonged to the player's
    // run all the same; it must not end the judge once the mask is restored.
    static void discardPendingInterrupts() {
        sigset_t interrupts;
        sigemptyset(&interrupts);
        sigaddset(&interrupts, SIGINT);
        sigaddset(&interrupts, SIGQUIT);
        const timespec noWait{};
        while (sigtimedwait(&interrupts, nullptr, &noWait) > 0 || errno == EINTR) {
        }
    }

    sigset_t waited_{};
    sigset_t savedMask_{};
    struct sigaction savedChildAction_ {};
    bool subreaperChanged_ = false;
    int previousSubreaper_ = 0;
};

// While the judge is the foreground job of its terminal, the player's group
// is made the foreground job for the run, as a shell does for the job it
// starts: the player can then read the terminal (a background group that
// tries is stopped) and gets what is typed at it, Ctrl-C and Ctrl-\ among
// it. The terminal is the judge's again afterwards.
class TerminalHandover {
public:
    TerminalHandover() {
        for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            if (isatty(stream) != 0 && tcgetpgrp(stream) == getpgrp()) {
                descriptor_ = stream;
                return;
            }
        }
    }

    // The judge is no longer the foreground job when it takes the terminal
    // back, so SIGTTOU, which would stop it, is blocked meanwhile.
    ~TerminalHandover() {
        if (descriptor_ < 0) {
            return;
        }
        sigset_t terminalOutput;
        sigemptyset(&terminalOutput);
        sigaddset(&terminalOutput, SIGTTOU);
        sigset_t saved;
        pthread_sigmask(SIG_BLOCK, &terminalOutput, &saved);
        tcsetpgrp(descriptor_, getpgrp());
        pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    }

    TerminalHandover(const TerminalHandover&) = delete;
    TerminalHandover& operator=(const TerminalHandover&) = delete;

    // The standard stream that is the judge's terminal, or -1 when the
    // terminal is not to be handed over.
    int descriptor() const { return descriptor_; }

private:
    int descriptor_ = -1;
};

// The file actions of a start: only the standard streams go to the player;
// the game record, which is open for the whole game, stays the judge's own.
// With a terminal, the child also makes its group the terminal's foreground
// job, after it has made its group and before the shell starts, so the shell
// never runs in the background.
class SpawnFileActions {
public:
    explicit SpawnFileActions(int terminal) {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
        if (terminal >= 0) {
            posix_spawn_file_actions_addtcsetpgrp_np(&actions_, terminal);
        }
    }

    ~SpawnFileActions() { posix_spawn_file_actions_destroy(&actions_); }

    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;

    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
};

// Starts `/bin/sh -c command` in a new process group whose id is the shell's
// pid, made the foreground job of the terminal `terminal` unless that is -1.
// Everything is prepared on construction, so that starting is one call.
class ShellLauncher {
public:
    ShellLauncher(const std::string& command, int terminal)
        : command_(command), plainActions_(kNoTerminal) {
        posix_spawnattr_init(&attributes_);
        posix_spawnattr_setflags(
            &attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        posix_spawnattr_setpgroup(&attributes_, 0);
        sigset_t noneBlocked;
        sigemptyset(&noneBlocked);
        posix_spawnattr_setsigmask(&attributes_, &noneBlocked);
        sigset_t allDefault;
        sigfillset(&allDefault);
        posix_spawnattr_setsigdefault(&attributes_, &allDefault);
        if (terminal >= 0) {
            terminalActions_.emplace(terminal);
        }
    }

    ~ShellLauncher() { posix_spawnattr_destroy(&attributes_); }

    ShellLauncher(const ShellLauncher&) = delete;
    ShellLauncher& operator=(const ShellLauncher&) = delete;

    // Returns the shell's pid, or -1 when it could not be started.
    pid_t start() {
        pid_t shell = -1;
        // Should the terminal refuse the new foreground group, the player
        // still runs, as a background job.
        const bool started =
            (terminalActions_ && spawn(*terminalActions_, shell)) || spawn(plainActions_, shell);
        if (!started) {
            return -1;
        }
        // The child makes its own group, but possibly only after posix_spawn
        // has returned (where fork stands in for vfork); doing it here as well
        // means the group exists before anything is sent to it. Once the child
        // has started the shell this fails harmlessly.
        setpgid(shell, shell);
        return shell;
    }

private:
    static constexpr int kNoTerminal = -1;

    bool spawn(const SpawnFileActions& actions, pid_t& shell) {
        char* const arguments[] = {shellName_, commandOption_, command_.data(), nullptr};
        return posix_spawn(&shell, "/bin/sh", actions.get(), &attributes_, arguments, environ) == 0;
    }

    std::string command_;
    char shellName_[3] = "sh";
    char commandOption_[3] = "-c";
    posix_spawnattr_t attributes_{};
    SpawnFileActions plainActions_;
    std::optional<SpawnFileActions> terminalActions_;
};

// Whether the shell has ended. It stays a zombie, so its pid (the group's id)
// cannot be given to another process before the group has been killed.
bool hasEnded(pid_t shell) {
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(shell), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
            return info.si_pid == shell;
        }
        if (errno != EINTR) {
            return true;  // nothing left to wait for
        }
    }
}

timespec toTimespec(std::int64_t nanoseconds) {
    timespec result{};
    result.tv_sec = static_cast<time_t>(nanoseconds / kNanosecondsPerSecond);
    result.tv_nsec = static_cast<long>(nanoseconds % kNanosecondsPerSecond);
    return result;
}

void passOnToGroup(pid_t group, int signal) {
    if (kill(-group, signal) != 0) {
        kill(group, signal);
    }
}

// Sleeps until a signal comes, so the shell's end is seen as it happens, not
// at the next tick of a poll. Returns the signal that is to end the judge
// (SIGTERM or SIGHUP) if one came first, or 0.
int waitForEndOrDeadline(pid_t shell, std::int64_t deadlineNs, const sigset_t& waited) {
    while (!hasEnded(shell)) {
        const std::int64_t remainingNs = deadlineNs - monotonicNanoseconds();
        if (remainingNs <= 0) {
            return 0;
        }
        const timespec timeout = toTimespec(remainingNs);
        const int signal = sigtimedwait(&waited, nullptr, &timeout);
        if (signal == SIGINT || signal == SIGQUIT) {
            passOnToGroup(shell, signal);
        } else if (signal == SIGTERM || signal == SIGHUP) {
            return signal;
        }
        // SIGCHLD, the timeout or an interruption: look at the shell again.
    }
    return 0;
}

void reap(pid_t child) {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Kills the shell and its whole group and reaps every one of them that is the
// judge's child. A process orphaned in the group is handed to the judge before
// its parent becomes a zombie, so reaping until no child is left in the group
// gets them all. The shell is killed by its pid as well, in case it has left
// the group; it is reaped first, and until then the group's id stays its own.
void killAndReapGroup(pid_t shell) {
    kill(shell, SIGKILL);
    kill(-shell, SIGKILL);
    reap(shell);
    for (;;) {
        const pid_t reaped = waitpid(-shell, nullptr, WNOHANG);
        if (reaped > 0) {
            continue;
        }
        if (reaped < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;  // no child of the judge is left in the group
        }
        // Some are still alive, so the group still exists: one of them may
        // have been started while the group was being killed.
        kill(-shell, SIGKILL);
        if (waitpid(-shell, nullptr, 0) < 0 && errno != EINTR) {
            return;
        }
    }
}

// The parent pid from /proc/<pid>/stat, or 0 when the process is gone or has
// become a zombie. The command name may hold spaces and parentheses, so the
// fields are read after its last ')'.
pid_t liveParentOf(const char* pid) {
    const std::string path = std::string("/proc/") + pid + "/stat";
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (file == nullptr) {
        return 0;
    }
    char line[512];
    const std::size_t length = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    line[length] = '\0';
    const char* nameEnd = std::strrchr(line, ')');
    char state = 'X';
    long parent = 0;
    if (nameEnd == nullptr || std::sscanf(nameEnd + 1, " %c %ld", &state, &parent) != 2 ||
        state == 'Z' || state == 'X') {
        return 0;
    }
    return static_cast<pid_t>(parent);
}

// Kills every live child of the judge; returns whether it found any.
bool killLiveChildren() {
    DIR* processes = opendir("/proc");
    if (processes == nullptr) {
        return false;
    }
    const pid_t judge = getpid();
    bool found = false;
    while (const dirent* entry = readdir(processes)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') {
            continue;
        }
        if (liveParentOf(entry->d_name) == judge) {
            kill(static_cast<pid_t>(std::atol(entry->d_name)), SIGKILL);
            found = true;
        }
    }
    closedir(processes);
    return found;
}

// A process that has left the player's group (with setsid, say) escapes the
// group kill. With the judge as subreaper it is handed to the judge once its
// parent has ended, and the judge has no children but its player's, so every
// child still alive now belongs to the player's run: kill and reap them all,
// and theirs in turn as they are handed over. Costs one waitpid when nothing
// escaped.
void killAdoptedProcesses() {
    bool killedAny = false;
    for (;;) {
        const pid_t reaped = waitpid(-1, nullptr, WNOHANG);
        if (reaped > 0) {
            continue;
        }
        if (reaped < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;  // no child left
        }
        if (killLiveChildren()) {
            killedAny = true;
        } else if (!killedAny) {
            return;  // a child lives that cannot be found: do not wait for it
        }
        // A killed process may still be dying, no longer listed as alive but
        // not yet ready to be reaped: wait for it.
        if (waitpid(-1, nullptr, 0) < 0 && errno != EINTR) {
            return;
        }
    }
}

}  // namespace

std::int64_t monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * kNanosecondsPerSecond +
           static_cast<std::int64_t>(now.tv_nsec);
}

PlayerRunTimes runInOwnProcessGroup(const std::string& command, std::int64_t stopAfterNs) {
    const RunSignals signals;
    const TerminalHandover terminal;
    ShellLauncher launcher(command, terminal.descriptor());

    PlayerRunTimes times;
    times.startNs = monotonicNanoseconds();
    const pid_t shell = launcher.start();
    glimmo_timeline_step("judge: shell started");
    if (shell < 0) {
        times.endNs = monotonicNanoseconds();
        return times;
    }
    times.endingSignal = waitForEndOrDeadline(shell, times.startNs + stopAfterNs, signals.waited());
    times.endNs = monotonicNanoseconds();
    glimmo_timeline_step("judge: shell ended");
    killAndReapGroup(shell);
    if (signals.adoptsOrphans()) {
        killAdoptedProcesses();
    }
    return times;
}

}  // namespace glimmo
