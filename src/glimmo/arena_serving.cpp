/*
 * Runs the arena page's server as a separate program tied to the life of an object: building the
 * object launches the program with the address, a word for played here or elsewhere, and the
 * directories; destroying it ends the program. Two pipes join them, one to the server's standard
 * input and one from its standard output. The first line that comes back must be a URL, which is
 * printed; anything else becomes an ArenaError. addServeOption checks the address while the
 * command line is parsed, and serveArena then passes it on as text.
 */
#include "glimmo/arena_serving.h"

#include <signal.h>
#include <unistd.h>

#include <iostream>

#include "arena/arena_error.h"
#include "glimmo/command_line.h"
#include "glimmo/commands.h"
#include "live_page/serve_address.h"
#include "live_page/server_protocol.h"
#include "process/all_bytes.h"
#include "process/file_descriptor.h"
#include "process/spawn.h"
#include "process/wait.h"

namespace glimmo::cli {

namespace {

// The page's server, a program beside glimmo, for as long as it lives: it
// ends when its pipe from here is closed.
class ServerProcess : public ServedArena {
public:
    ServerProcess(const std::vector<std::string>& directories, const std::string& address,
                  bool playedElsewhere) {
        process::Pipe toServer = process::makePipe();
        process::Pipe fromServer = process::makePipe();
        if (!toServer.read.valid() || !fromServer.read.valid()) {
            throw arena::ArenaError("cannot start the page's server: no pipe");
        }
        process::SpawnOptions options;
        options.command = {(thisProgram().parent_path() / live_page::kServerProgram).string(),
                           address,
                           playedElsewhere ? live_page::kPlayedElsewhere : live_page::kPlayedHere};
        options.command.insert(options.command.end(), directories.begin(), directories.end());
        options.descriptors = {{toServer.read.get(), STDIN_FILENO},
                               {fromServer.write.get(), STDOUT_FILENO}};
        options.parentDeathSignal = SIGTERM;
        try {
            pid_ = process::spawn(options);
        } catch (const process::ProcessError& error) {
            throw arena::ArenaError(std::string("cannot start the page's server: ") + error.what());
        }
        toServer_ = std::move(toServer.write);
        // While this process kept its own copy of the write end, a server that died before writing
        // a line would never give end of file, and the read below would wait for good.
        fromServer.write.reset();
        url_ = firstLine(fromServer.read.get());
        // A constructor that throws does not run its own destructor, so the server has to be ended
        // here by hand before the exception leaves.
        if (url_.rfind(live_page::kUrlPrefix, 0) != 0) {
            // It said why on standard error, and ends.
            end();
            throw arena::ArenaError("the page cannot be served on " + address);
        }
        std::cout << url_ << std::endl;
    }
    ~ServerProcess() override { end(); }

    void arenaEnded() override { process::writeAll(toServer_.get(), live_page::kArenaEndedLine); }

private:
    // What the server writes up to its first line feed (without it), or up to
    // its end.
    static std::string firstLine(int descriptor) {
        std::string line;
        char byte = 0;
        while (true) {
            const ssize_t got = read(descriptor, &byte, 1);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0 || byte == '\n') {
                return line;
            }
            line += byte;
        }
    }

    // Closing the pipe comes before the wait, because the wait would otherwise be for a server
    // that has no reason to end. Setting pid_ to -1 makes a further call do nothing.
    void end() {
        if (pid_ <= 0) {
            return;
        }
        toServer_.reset();
        process::wait(pid_);
        pid_ = -1;
    }

    pid_t pid_ = -1;
    process::FileDescriptor toServer_;
    std::string url_;
};

}  // namespace

CLI::Option* addServeOption(CLI::App& command, std::optional<std::string>& address,
                            const std::string& help) {
    return command.add_option("--serve", address, help)
        ->type_name("[HOST:]PORT")
        ->check(checkedBy(live_page::parseServeAddress));
}

std::unique_ptr<ServedArena> serveArena(const std::vector<std::string>& directories,
                                        const std::string& address, bool playedElsewhere) {
    return std::make_unique<ServerProcess>(directories, address, playedElsewhere);
}

}  // namespace glimmo::cli
