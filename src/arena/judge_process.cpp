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
[[noreturn]] void becomeJudge(const JudgeLaunch& launch, pid_t arena, int output, int errors,
                              char* const* argv) {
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
    if (fchdir(launch.directory) != 0) {
        _exit(kCannotStart);
    }
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // dup2 leaves the new descriptors open across exec; the pipes' own ends
    // are close-on-exec.
    if (input < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 || dup2(errors, 2) < 0) {
        _exit(kCannotStart);
    }
    execv(launch.judge.c_str(), argv);
    _exit(kCannotStart);
}

void closeBoth(const int (&ends)[2]) {
    close(ends[0]);
    close(ends[1]);
}

}  // namespace

StartedJudge startJudge(const JudgeLaunch& launch) {
    const std::string moves = std::to_string(launch.moves);
    std::vector<std::string> arguments = {launch.judge, launch.gamePath, moves,
                                          launch.playerCommand};
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int output[2];
    int errors[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        throw ArenaError(std::string("cannot make a pipe for glimmo_judge: ") +
                         std::strerror(errno));
    }
    if (pipe2(errors, O_CLOEXEC) != 0) {
        const int error = errno;
        closeBoth(output);
        throw ArenaError(std::string("cannot make a pipe for glimmo_judge: ") +
                         std::strerror(error));
    }
    const pid_t arena = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        const int error = errno;
        closeBoth(output);
        closeBoth(errors);
        throw ArenaError(std::string("cannot start glimmo_judge: ") + std::strerror(error));
    }
    if (pid == 0) {
        becomeJudge(launch, arena, output[1], errors[1], argv.data());
    }
    setpgid(pid, pid);  // also here, so that the group exists before it is signalled
    close(output[1]);
    close(errors[1]);
    for (const int fd : {output[0], errors[0]}) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return StartedJudge{pid, output[0], errors[0]};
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
