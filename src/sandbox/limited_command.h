#pragma once

// The command's processes inside the sandbox, as the stage and the turn
// server start and end them: started with the sandbox's limits set on the
// command alone, and ended all at once, whatever they left running.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "process/spawn.h"
#include "sandbox/stage.h"

namespace glimmo::sandbox {

// One line on standard error, "glimmo sandbox: " and the message.
void sayFromTheSandbox(const std::string& message);

// Sets the command's limits on the calling process, just before exec, and
// keeps it and all it starts in the sandbox's one session (see
// sandbox/session_filter.h): nothing here allocates, as the address space may
// be bounded below what is mapped already. False, with errno set, when one
// cannot be set.
bool setCommandLimits(const StageLimits& limits);

// The same in two steps, for a process that prepares the command ahead of
// time: every limit but the address space's, and the session, which may be
// set long before the exec; then the address space's, set last.
bool setCommandLimitsButMemory(const StageLimits& limits);
bool setCommandMemoryLimit(const StageLimits& limits);

// Starts the command, found through PATH, with `streams` as its standard
// streams (a stream not among them is the caller's), no other descriptor, the
// signals at their defaults and its limits set just before exec. Its pid;
// nothing when it could not be started, with `status` set then to 127 when
// the command itself could not be run, else to kRefusedStatus, and the reason
// said on standard error.
std::optional<pid_t> startLimitedCommand(const StageLimits& limits,
                                         const std::vector<std::string>& command,
                                         const std::vector<process::PlacedDescriptor>& streams,
                                         int& status);

// Every process of the sandbox but its init and the caller: what the command
// left running is killed and reaped (the caller is their subreaper), until
// none is left.
void endEveryOtherProcess();

}  // namespace glimmo::sandbox
