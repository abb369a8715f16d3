#include "files/run_player.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "driver/runtime_exception.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/scratch_directory.h"
#include "texts/judge_texts.h"

namespace glimmo {
namespace {

namespace fs = std::filesystem;

const std::string kTimeMessageStart = "Spusteni zvolenoho prikazu trvalo dele nez 5 vterin: ";
const std::string kTimeMessageEnd = "ms!";

using test_support::readFile;
using test_support::startChildProcess;
using test_support::waitForChildProcess;

pid_t readPid(const std::string& name) {
    return static_cast<pid_t>(std::atol(readFile(name).c_str()));
}

// Where the system lets the judge adopt its player's orphans, every process of
// a run is gone, reaped, the moment runPlayer returns. Where it does not (the
// 32-bit build runs under an emulator that refuses it), orphans are killed all
// the same but reaped by init in its own time: there it is enough that they are
// dead, which a killed process is after a moment, and not the judge's zombies.
bool judgeAdoptsOrphans() {
    int subreaper = 0;
    return prctl(PR_GET_CHILD_SUBREAPER, &subreaper, 0, 0, 0) == 0;
}

bool eventually(const std::function<bool()>& condition) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

struct ProcessStat {
    char state = '?';
    pid_t parent = 0;
    pid_t group = 0;
};

// The state, parent and process group from /proc/<pid>/stat; nothing once the
// process has been reaped.
std::optional<ProcessStat> readProcessStat(const std::string& pid) {
    const std::string line = readFile("/proc/" + pid + "/stat");
    const std::size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(line.substr(nameEnd + 1));
    ProcessStat stat;
    fields >> stat.state >> stat.parent >> stat.group;
    return stat;
}

bool deadAndNotTheJudges(const std::optional<ProcessStat>& stat) {
    return !stat || ((stat->state == 'Z' || stat->state == 'X') && stat->parent != getpid());
}

bool noLongerRuns(pid_t pid) {
    if (judgeAdoptsOrphans()) {
        return kill(pid, 0) != 0 && errno == ESRCH;
    }
    return eventually([&] { return deadAndNotTheJudges(readProcessStat(std::to_string(pid))); });
}

bool groupNoLongerRuns(pid_t group) {
    if (judgeAdoptsOrphans()) {
        return kill(-group, 0) != 0 && errno == ESRCH;
    }
    return eventually([&] {
        std::error_code ignored;
        for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ignored)) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            const std::optional<ProcessStat> stat = readProcessStat(name);
            if (stat && stat->group == group && !deadAndNotTheJudges(stat)) {
                return false;
            }
        }
        return true;
    });
}

bool judgeHasNoChildLeft() { return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

// The player's shell wrote its pid to shell.pid and started a process that
// wrote its pid to child.pid: the shell's group and that process are gone. A
// survivor is killed, so that it cannot disturb later cases.
void expectPlayerGone() {
    const pid_t shell = readPid("shell.pid");
    const pid_t child = readPid("child.pid");
    ASSERT_GT(shell, 0);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(groupNoLongerRuns(shell));
    EXPECT_TRUE(noLongerRuns(child));
    if (!noLongerRuns(child)) {
        kill(child, SIGKILL);
    }
}

using RunPlayerTest = ScratchDirectoryTest;

TEST_F(RunPlayerTest, RunTimeIsTheRunInWholeMilliseconds) {
    // At least what the command sleeps, at most what the caller saw pass
    // around the call: a run time in another unit, or one that counted more
    // than the run, falls outside.
    const struct {
        const char* command;
        std::int64_t atLeastMs;
    } cases[] = {{"true", 0}, {"sleep 0.05", 50}, {"sleep 0.2", 200}};
    for (const auto& c : cases) {
        const auto before = std::chrono::steady_clock::now();
        const std::int64_t runTime = runPlayer(c.command);
        const auto around = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - before)
                                .count();
        EXPECT_GE(runTime, c.atLeastMs) << c.command;
        EXPECT_LE(runTime, around) << c.command;
    }
}

TEST_F(RunPlayerTest, CommandRunsInTheWorkingDirectory) {
    runPlayer("pwd -P > where.txt");
    EXPECT_EQ(readFile("where.txt"), fs::canonical(directory()).string() + "\n");
}

TEST_F(RunPlayerTest, CommandLineGoesToTheShellUnchanged) {
    // Word splitting, quotes, redirections and the command separator are all
    // the shell's: the judge adds and removes nothing.
    runPlayer("printf '%s|' a  'b  c' > out.txt; echo d >> out.txt");
    EXPECT_EQ(readFile("out.txt"), "a|b  c|d\n");
}

TEST_F(RunPlayerTest, ExitStatusAndFailureToStartAreNoFailure) {
    struct Case {
        std::string command;
        std::string leftBehind;
    };
    const std::vector<Case> cases = {
        {"echo ran > out.txt; exit 3", "ran\n"},
        {"false", ""},
        {"/nonexistent/prog 2>/dev/null", ""},
        {"exec /nonexistent/prog 2>/dev/null", ""},
        {"", ""},
        {"kill -KILL $$", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        fs::remove("out.txt");
        std::int64_t runTime = -1;
        EXPECT_NO_THROW(runTime = runPlayer(c.command));
        EXPECT_GE(runTime, 0);
        EXPECT_EQ(readFile("out.txt"), c.leftBehind);
    }
}

TEST_F(RunPlayerTest, OverrunningPlayerIsStoppedWithItsWholeGroup) {
    // With a short limit: the judge's own 5000 ms are the end-to-end tests'.
    constexpr std::int64_t kShortLimitMs = 200;
    const std::string command = "echo $$ > shell.pid; sleep 3600 & echo $! > child.pid; sleep 3600";
    const auto started = std::chrono::steady_clock::now();
    std::string message;
    try {
        runPlayer(command, kShortLimitMs);
        ADD_FAILURE() << "an overrun passed";
    } catch (const RuntimeException& e) {
        message = e.what();
    }
    const auto waited = std::chrono::steady_clock::now() - started;

    EXPECT_LT(waited, std::chrono::seconds(60)) << "the judge waited for the player to end";
    ASSERT_GT(message.size(), kTimeMessageStart.size() + kTimeMessageEnd.size()) << message;
    EXPECT_EQ(message.substr(0, kTimeMessageStart.size()), kTimeMessageStart);
    EXPECT_EQ(message.substr(message.size() - kTimeMessageEnd.size()), kTimeMessageEnd);
    const std::string figure =
        message.substr(kTimeMessageStart.size(),
                       message.size() - kTimeMessageStart.size() - kTimeMessageEnd.size());
    EXPECT_EQ(figure.find_first_not_of("0123456789"), std::string::npos) << figure;
    EXPECT_GE(std::stoll(figure), kShortLimitMs + 1);

    expectPlayerGone();
    EXPECT_TRUE(judgeHasNoChildLeft());
}

// Runs a command that leaves a process behind and writes its pid to child.pid:
// once runPlayer has returned, that process and every child of the judge are
// gone. A survivor is killed, so that it cannot disturb later cases.
void expectProcessLeftBehindIsGone(const std::string& command) {
    SCOPED_TRACE(command);
    fs::remove("child.pid");
    EXPECT_NO_THROW(runPlayer(command));
    const pid_t child = readPid("child.pid");
    ASSERT_GT(child, 0);
    EXPECT_TRUE(noLongerRuns(child));
    EXPECT_TRUE(judgeHasNoChildLeft());
    if (!noLongerRuns(child)) {
        kill(child, SIGKILL);
    }
}

TEST_F(RunPlayerTest, ProcessesLeftBehindByTheShellAreKilledAndReaped) {
    const std::vector<std::string> commands = {
        "sleep 100 & echo $! > child.pid",
        "(sleep 100 & echo $! > child.pid)",  // an orphan of a subshell
        "sleep 100 & echo $! > child.pid; exec true",
    };
    for (const std::string& command : commands) {
        expectProcessLeftBehindIsGone(command);
    }
}

TEST_F(RunPlayerTest, ProcessesThatLeftThePlayersGroupAreKilledWhereTheJudgeAdoptsThem) {
    if (!judgeAdoptsOrphans()) {
        GTEST_SKIP() << "the system does not let the judge adopt orphans";
    }
    const std::vector<std::string> commands = {
        "setsid sleep 100 & echo $! > child.pid",
        // A session of its own whose child outlives it too.
        "setsid sh -c 'sleep 100 & echo $! > child.pid; sleep 100' & while [ ! -s child.pid ]; "
        "do sleep 0.01; done",
    };
    for (const std::string& command : commands) {
        expectProcessLeftBehindIsGone(command);
    }
}

TEST_F(RunPlayerTest, BackgroundProcessCannotWriteAfterTheShellReturned) {
    EXPECT_NO_THROW(runPlayer("(sleep 0.3; echo late > late.txt) &"));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_FALSE(fs::exists("late.txt"));
}

TEST_F(RunPlayerTest, InterruptsReachThePlayerAndNotTheJudge) {
    // The player interrupts the judge itself, as Ctrl-C at the terminal would:
    // the judge passes the signal on, and the player's trap ends the player.
    for (const std::string signal : {"INT", "QUIT"}) {
        SCOPED_TRACE(signal);
        fs::remove("caught.txt");
        const std::string command = "trap 'echo caught > caught.txt; exit 0' " + signal +
                                    "; kill -" + signal + " $PPID; sleep 5 & wait $!";
        std::int64_t runTime = -1;
        EXPECT_NO_THROW(runTime = runPlayer(command));
        EXPECT_GE(runTime, 0);
        EXPECT_EQ(readFile("caught.txt"), "caught\n");

        sigset_t pending;
        sigpending(&pending);
        EXPECT_FALSE(sigismember(&pending, SIGINT));
        EXPECT_FALSE(sigismember(&pending, SIGQUIT));
    }
}

TEST_F(RunPlayerTest, PlayerReadsTheTerminalOfAJudgeInTheForeground) {
    // The judge's standard input is a terminal of which it is the foreground
    // job; a player in a background group reading it would be stopped.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0) {
        GTEST_SKIP() << "no pseudo-terminal to be had here";
    }
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const std::string terminalName = ptsname(terminal);

    const pid_t judge = startChildProcess([&] {
        close(terminal);
        setsid();
        const int input = open(terminalName.c_str(), O_RDWR);  // now the controlling terminal
        if (input < 0 || dup2(input, STDIN_FILENO) < 0) {
            return 10;
        }
        close(input);
        const std::int64_t runTime = runPlayer("read -r line; echo \"$line\" > typed.txt");
        if (tcgetpgrp(STDIN_FILENO) != getpgrp()) {
            return 11;  // the terminal was not given back
        }
        return runTime <= 2000 ? 0 : 12;
    });
    ASSERT_GT(judge, 0);
    const std::string typed = "1 1 1 2\n";
    EXPECT_EQ(write(terminal, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    const int status = waitForChildProcess(judge);
    close(terminal);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile("typed.txt"), typed);
}

constexpr int kEndedBySignalStatus = 100;

// Starts a judge process that prepares with `setUp` and runs `command`, sends
// it `signal` once the player has written `readyFile`, and returns the judge's
// wait status. The judge exits with kEndedBySignalStatus + the signal when
// runPlayer reports a signal that ends it, with 0 when the run just ended.
int signalJudgeWhilePlayerRuns(const std::function<void()>& setUp, const std::string& command,
                               const std::string& readyFile, int signal) {
    fs::remove(readyFile);
    const pid_t judge = startChildProcess([&] {
        setUp();
        try {
            runPlayer(command);
        } catch (const EndedBySignal& ended) {
            return kEndedBySignalStatus + ended.signal;
        }
        return 0;
    });
    if (judge <= 0) {
        return -1;
    }
    EXPECT_TRUE(eventually([&] { return !readFile(readyFile).empty(); }));
    kill(judge, signal);
    return waitForChildProcess(judge);
}

TEST_F(RunPlayerTest, SignalThatEndsTheJudgeEndsItsPlayerFirst) {
    // A `timeout`, a closed terminal or a kill of the judge's process group
    // reaches the judge only, since the player's group is its own. runPlayer
    // kills the player and reports the signal, for the judge to close its
    // record before the signal ends it.
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const int status = signalJudgeWhilePlayerRuns(
            [] {}, "echo $$ > shell.pid; sleep 100 & echo $! > child.pid; wait", "child.pid",
            signal);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), kEndedBySignalStatus + signal);
        expectPlayerGone();
    }
}

TEST_F(RunPlayerTest, SignalTheJudgeIgnoresOrBlocksLeavesThePlayerRunning) {
    // Under nohup SIGHUP is ignored; a blocked SIGTERM waits for the judge.
    const struct {
        const char* name;
        int signal;
        std::function<void()> setUp;
    } cases[] = {
        {"ignored SIGHUP", SIGHUP, [] { signal(SIGHUP, SIG_IGN); }},
        {"blocked SIGTERM", SIGTERM,
         [] {
             sigset_t terminate;
             sigemptyset(&terminate);
             sigaddset(&terminate, SIGTERM);
             sigprocmask(SIG_BLOCK, &terminate, nullptr);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove("done.txt");
        const int status = signalJudgeWhilePlayerRuns(
            c.setUp, "echo $$ > shell.pid; sleep 0.5; echo done > done.txt", "shell.pid", c.signal);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(readFile("done.txt"), "done\n");
    }
}

// Whether a signal's bit is set in a mask line (SigBlk, SigIgn) of /proc/<pid>/status.
bool maskHas(const std::string& status, const std::string& field, int signal) {
    const std::size_t at = status.find(field + ":");
    if (at == std::string::npos) {
        return true;
    }
    const unsigned long long mask = std::stoull(status.substr(at + field.size() + 1), nullptr, 16);
    return ((mask >> (signal - 1)) & 1U) != 0;
}

TEST_F(RunPlayerTest, PlayerStartsCleanInAGroupOfItsOwn) {
    // The judge's own odd settings must not leak into the player.
    sigset_t blockUser1;
    sigemptyset(&blockUser1);
    sigaddset(&blockUser1, SIGUSR1);
    sigset_t judgeMask;
    ASSERT_EQ(sigprocmask(SIG_BLOCK, &blockUser1, &judgeMask), 0);
    const std::vector<int> ignored = {SIGHUP, SIGINT, SIGQUIT, SIGUSR2, SIGTERM};
    std::vector<struct sigaction> saved(ignored.size());
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (std::size_t i = 0; i < ignored.size(); ++i) {
        sigaction(ignored[i], &ignore, &saved[i]);
    }
    const int judgeFile = open(".", O_RDONLY);  // no close-on-exec
    ASSERT_GE(judgeFile, 0);

    const std::string fd = std::to_string(judgeFile);
    // Only builtins, so that the shell reports its state as it was started,
    // not while it waits for a command of its own.
    runPlayer(
        "while read -r line; do echo \"$line\"; done < /proc/$$/status > status.txt; "
        "read -r stat < /proc/$$/stat; set -- $stat; echo $5 > pgid.txt; "
        "echo $$ > shell.pid; if [ -e /proc/$$/fd/" +
        fd + " ]; then echo open; else echo closed; fi > fd.txt");

    sigset_t afterRun;
    sigprocmask(SIG_SETMASK, nullptr, &afterRun);
    struct sigaction interruptAfterRun {};
    sigaction(SIGINT, nullptr, &interruptAfterRun);
    close(judgeFile);
    for (std::size_t i = 0; i < ignored.size(); ++i) {
        sigaction(ignored[i], &saved[i], nullptr);
    }
    sigprocmask(SIG_SETMASK, &judgeMask, nullptr);

    const std::string status = readFile("status.txt");
    ASSERT_FALSE(status.empty());
    for (const int signal : {SIGUSR1, SIGINT, SIGQUIT, SIGCHLD}) {
        EXPECT_FALSE(maskHas(status, "SigBlk", signal)) << "blocked: " << signal;
    }
    for (const int signal : ignored) {
        EXPECT_FALSE(maskHas(status, "SigIgn", signal)) << "ignored: " << signal;
    }
    EXPECT_EQ(readFile("fd.txt"), "closed\n");
    const pid_t shell = readPid("shell.pid");
    EXPECT_EQ(readPid("pgid.txt"), shell);
    EXPECT_NE(shell, getpgrp());

    // The judge's own settings are back as they were.
    EXPECT_TRUE(sigismember(&afterRun, SIGUSR1));
    EXPECT_FALSE(sigismember(&afterRun, SIGINT));
    EXPECT_FALSE(sigismember(&afterRun, SIGCHLD));
    EXPECT_EQ(interruptAfterRun.sa_handler, SIG_IGN);
}

TEST_F(RunPlayerTest, PlayerUsesTheJudgesStandardStreams) {
    { std::ofstream("in.txt", std::ios::binary) << "from the judge's input\n"; }
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedStreams[3] = {dup(0), dup(1), dup(2)};
    const char* const files[3] = {"in.txt", "out.txt", "err.txt"};
    for (int stream = 0; stream < 3; ++stream) {
        ASSERT_GE(savedStreams[stream], 0);
        const int file = stream == 0 ? open(files[stream], O_RDONLY)
                                     : open(files[stream], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(file, 0);
        dup2(file, stream);
        close(file);
    }

    runPlayer("cat > copy.txt; echo out; echo err >&2");

    for (int stream = 0; stream < 3; ++stream) {
        dup2(savedStreams[stream], stream);
        close(savedStreams[stream]);
    }
    EXPECT_EQ(readFile("copy.txt"), "from the judge's input\n");
    EXPECT_EQ(readFile("out.txt"), "out\n");
    EXPECT_EQ(readFile("err.txt"), "err\n");
}

TEST_F(RunPlayerTest, JudgeKeepsNoDescriptorOfTheRun) {
    const auto openDescriptors = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    const auto before = openDescriptors();
    runPlayer("true");
    runPlayer("sleep 100 &");
    EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
}  // namespace glimmo
