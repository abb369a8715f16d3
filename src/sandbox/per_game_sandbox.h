#pragma once

// A whole game in one sandbox: the sandbox is made once, holding a server of
// its own (see sandbox/turn_server.h), and a program on the host (the judge)
// is run with a small client in place of the command it runs each turn. The
// client hands the turn to the server over the control channel, relays the
// command's output and status and brings the output file back, so that each
// turn costs the start of a small program instead of a sandbox. The working
// directory is copied in once, before the program starts, and its changes
// copied back once the program has ended and every process of the sandbox is
// gone; the limits bound the whole game.

#include <string>
#include <vector>

#include "sandbox/sandbox.h"

namespace glimmo::sandbox {

// The client's program, which lies beside glimmo.
inline constexpr const char* kClientProgram = "glimmo_sandbox_client";
// `glimmo sandbox`'s options of a per-game sandbox.
inline constexpr const char* kPerGameOption = "--per-game";
inline constexpr const char* kKeepOutputOption = "--keep-output";

struct PerGameRequest {
    SandboxRequest sandbox;  // its command is not used
    // The program run on the host and its arguments; the client's command
    // line is added as its last argument.
    std::vector<std::string> program;
    std::string turnCommand;  // run as /bin/sh -c runs it, inside the sandbox each turn
    std::string client;       // the client program, absolute
    std::string inputName;    // sent into the sandbox before each turn
    std::string outputName;   // brought back after each turn
    // Where the client keeps the start of each turn's output (see
    // sandbox/turn_output_limits.h); empty for nowhere.
    std::string keptOutputFile;
};

// The client's command line, a line for the shell that execs the client with
// the channel's path, the two names and the turn's command, each quoted (and
// first --keep with the kept output's file, when there is one).
std::string clientCommandLine(const PerGameRequest& request, const std::string& channel);

// Makes the sandbox, runs the program and waits for it, then ends the
// sandbox and copies the working directory's changes back. Returns the
// program's exit status (128 + the signal's number when a signal ended it;
// 127 when it cannot be run). SIGTERM and SIGHUP sent to this process are
// passed on to the program; SIGINT and SIGQUIT, which a terminal sends to the
// program too, are left to it. Throws SandboxRefused, without running the
// program, when no sandbox can be made. Every process of the sandbox is gone
// when this returns.
int runPerGame(const PerGameRequest& request);

}  // namespace glimmo::sandbox
