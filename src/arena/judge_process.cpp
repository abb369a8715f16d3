#include "arena/judge_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "arena/arena_error.h"

namespace glimmo::arena {

namespace {

constexpr int kCannotStart = 127;

// Runs in the new process, between fork and exec: system calls only.
[[noreturn]] void becomeJudge(const JudgeLaunch& launch, pid_t arena, char* const* argv) {
    setpgid(0, 0);
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != arena) {
        _exit(kCannotStart);  // the arena is already gone
    }
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGPIPE}) {
        ::signal(number, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (chdir(launch.directory.c_str()) != 0) {
        _exit(kCannotStart);
    }
    const int input = open("/dev/null", O_RDONLY);
    const int output = open(kJudgeOutput, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errors = open(kJudgeErrors, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (input < 0 || output < 0 || errors < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 ||
        dup2(errors, 2) < 0) {
        _exit(kCannotStart);
    }
    for (const int fd : {input, output, errors}) {
        if (fd > 2) {
            close(fd);
        }
    }
    execv(launch.judge.c_str(), argv);
    _exit(kCannotStart);
}

}  // namespace

pid_t startJudge(const JudgeLaunch& launch) {
    const std::string moves = std::to_string(launch.moves);
    std::vector<std::string> arguments = {launch.judge, launch.gamePath, moves,
                                          launch.playerCommand};
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const pid_t arena = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        throw ArenaError(std::string("cannot start glimmo_judge: ") + std::strerror(errno));
    }
    if (pid == 0) {
        becomeJudge(launch, arena, argv.data());
    }
    setpgid(pid, pid);  // also here, so that the group exists before it is signalled
    return pid;
}

int exitStatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) {
        return WEXITSTATUS(waitStatus);
    }
    if (WIFSIGNALED(waitStatus)) {
        return 128 + WTERMSIG(waitStatus);
    }
    return -1;
}

}  // namespace glimmo::arena
