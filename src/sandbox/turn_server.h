#pragma once

// The server of a per-game sandbox: the stage, once it has filled the working
// directory, runs one command per turn for the clients that connect to the
// control channel (see sandbox/turn_channel.h), one turn at a time.
//
// For each turn it writes the input file the client sent into the working
// directory (never through a link: whatever the player left by that name is
// replaced) and removes the output file; runs the command through /bin/sh with
// the client's descriptors as its standard streams and the sandbox's limits,
// in a child forked ahead while it waited (see sandbox/command_runner.h);
// and once the command has ended, or the client has gone away (its connection
// closed: killed at the time limit, or by any signal), kills every process of
// the sandbox but itself, so that the whole turn ends at once. Only then does
// it answer with the command's status and the output file's first line.
//
// No process of the player can reach the channel: its listening socket and
// each connection are close-on-exec and never placed in a command, the
// socket's path lies outside the sandbox, and the server makes itself
// non-dumpable, so that processes of its user can neither trace it nor take
// its descriptors through /proc.

#include "sandbox/stage.h"

namespace glimmo::sandbox {

// Says the server is ready with one byte on standard output, which it then
// closes, and serves turns on `listener` until `stop` becomes readable (its
// writer closed it).
void serveTurns(int listener, int stop, const StageLimits& limits);

}  // namespace glimmo::sandbox
