/*
 * Starts one judge with a pipe for each of its two output streams and hands back its process
 * number and the read ends. A failed pipe or spawn becomes an ArenaError, so callers need to
 * handle only that type.
 */
#include "arena/judge_process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "arena/arena_error.h"
#include "process/file_descriptor.h"
#include "process/spawn.h"

namespace glimmo::arena {

StartedJudge startJudge(const JudgeLaunch& launch) {
    process::Pipe output = process::makePipe();
    process::Pipe errors = process::makePipe();
    if (!output.read.valid() || !errors.read.valid()) {
        throw ArenaError(std::string("cannot make the pipes of glimmo_judge: ") +
                         std::strerror(errno));
    }
    process::SpawnOptions judge;
    judge.command = launch.wrapper;
    // The wrapper's words stay in front; with an empty wrapper the judge itself is the first word,
    // the program to run.
    judge.command.insert(judge.command.end(), {launch.judge, launch.gamePath,
                                               std::to_string(launch.moves), launch.playerCommand});
    judge.directoryDescriptor = launch.directory;
    judge.parentDeathSignal = SIGTERM;
    pid_t pid = -1;
    try {
        pid = process::spawnUnattended(judge, output.write.get(), errors.write.get());
    } catch (const process::ProcessError& error) {
        throw ArenaError(error.what());
    }
    // Adds the flag to those already set; drainInto relies on it to return once a pipe is empty.
    for (const process::FileDescriptor* end : {&output.read, &errors.read}) {
        fcntl(end->get(), F_SETFL, fcntl(end->get(), F_GETFL) | O_NONBLOCK);
    }
    // The caller owns both read ends from here on and has to close them.
    return StartedJudge{pid, output.read.release(), errors.read.release()};
}

}  // namespace glimmo::arena
