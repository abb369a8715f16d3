#pragma once

// A turn's request as the server of a per-game sandbox reads it off a
// connection (see sandbox/turn_channel.h): its fixed part with the three
// descriptors of the command's streams, then the command line and the names
// of the input and output files. The input file's bytes follow it on the
// connection.

#include <cstdint>
#include <optional>
#include <string>

#include "process/file_descriptor.h"
#include "sandbox/turn_channel.h"

namespace glimmo::sandbox {

struct TurnRequest {
    std::string command;
    std::string inputName;        // one component of the working directory, not "." or ".."
    std::string outputName;       // the same
    std::uint64_t inputSize = 0;  // GLIMMO_TURN_NO_FILE: the judge left none
    process::FileDescriptor streams[GLIMMO_TURN_DESCRIPTORS];
};

// The request; nothing when the client sent anything else, a field beyond its
// bound, or went away before its end.
std::optional<TurnRequest> receiveRequest(int connection);

}  // namespace glimmo::sandbox
