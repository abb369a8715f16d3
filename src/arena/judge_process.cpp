#include "arena/judge_process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "arena/arena_error.h"
#include "process/spawn.h"

namespace glimmo::arena {

namespace {

void closeAll(std::initializer_list<int> descriptors) {
    for (const int descriptor : descriptors) {
        if (descriptor >= 0) {
            close(descriptor);
        }
    }
}

}  // namespace

StartedJudge startJudge(const JudgeLaunch& launch) {
    int output[2] = {-1, -1};
    int errors[2] = {-1, -1};
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0 || pipe2(output, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0) {
        const int error = errno;
        closeAll({input, output[0], output[1], errors[0], errors[1]});
        throw ArenaError(std::string("cannot make the pipes of glimmo_judge: ") +
                         std::strerror(error));
    }
    process::SpawnOptions judge;
    judge.command = launch.wrapper;
    judge.command.insert(judge.command.end(), {launch.judge, launch.gamePath,
                                               std::to_string(launch.moves), launch.playerCommand});
    judge.directoryDescriptor = launch.directory;
    judge.descriptors = {
        {input, STDIN_FILENO}, {output[1], STDOUT_FILENO}, {errors[1], STDERR_FILENO}};
    judge.ownProcessGroup = true;
    judge.parentDeathSignal = SIGTERM;
    pid_t pid = -1;
    try {
        pid = process::spawn(judge);
    } catch (const process::ProcessError& error) {
        closeAll({input, output[0], output[1], errors[0], errors[1]});
        throw ArenaError(error.what());
    }
    closeAll({input, output[1], errors[1]});
    for (const int fd : {output[0], errors[0]}) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return StartedJudge{pid, output[0], errors[0]};
}

}  // namespace glimmo::arena
