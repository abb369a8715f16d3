#pragma once

// The stage: the first program of the sandbox and its process 1, started by
// bubblewrap. It mounts the sandbox's working directory, an empty tmpfs of
// bounded size and entries, and gives up its capabilities. It fills the
// directory from the archive the host writes on one descriptor, runs the
// command as its child, and once the command has ended kills every other
// process of the sandbox (so that nothing changes a file behind its back),
// then writes the changes on another descriptor and exits with the
// command's status. A stage that serves a whole game instead runs one command
// per turn for the clients of the control channel (see sandbox/turn_server.h)
// until the host closes the archive's descriptor, and then writes the
// changes of the whole game.
//
// The stage is glimmo's own executable, bound read-only into the sandbox and
// recognised by a hidden first argument before anything else is parsed: it
// needs no interpreter or tool of the host's, sees only what the command
// sees, and the host never has to look into a directory the command could
// have changed while it ran.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace glimmo::sandbox {

inline constexpr const char* kStageArgument = "--sandbox-stage";
// Where the executable is bound inside the sandbox.
inline constexpr const char* kStagePath = "/.glimmo-stage";
// The working directory inside, whatever the host's is: a path that names
// neither a player nor a game, so that nothing the command can read (its
// directory, the mount table) tells it which game it plays.
inline constexpr const char* kWorkingDirectoryInside = "/play";
// Where bubblewrap writes its status (the sandbox's pid); the stage closes it
// where it inherits it.
inline constexpr int kBubblewrapStatusDescriptor = 3;
// The archive of the working directory comes in on one, the changes go out on
// the other; the command has neither.
inline constexpr int kArchiveInDescriptor = 4;
inline constexpr int kArchiveOutDescriptor = 5;
// A stage that serves a game: its last argument, and the listening socket of
// the control channel, which only the stage holds.
inline constexpr const char* kServeArgument = "--serve";
inline constexpr int kChannelDescriptor = 6;

// The command's limits, set by the stage on the command alone. A process
// count of 0 leaves the count unbounded (a cgroup bounds it).
struct StageLimits {
    std::uint64_t memoryBytes = 0;
    std::uint64_t fileSizeBytes = 0;
    std::uint64_t diskBytes = 0;
    std::uint64_t processes = 0;
    std::uint64_t files = 0;  // entries in each writable mount
};

// The limits in the order the stage's command line gives them.
inline constexpr std::array<std::uint64_t StageLimits::*, 5> kStageLimitFields = {
    &StageLimits::memoryBytes, &StageLimits::fileSizeBytes, &StageLimits::diskBytes,
    &StageLimits::processes, &StageLimits::files};

// The stage's command line for bubblewrap, up to the command; that of a stage
// that serves a game's turns, which runs no command of its own, is whole.
std::vector<std::string> stageArguments(const StageLimits& limits, bool servesTurns);

// Runs the stage; `arguments` are those after the hidden one. Returns the
// command's exit status (128 + the signal's number when a signal ended it,
// 127 when it cannot be found or run), or kRefusedStatus, with one line on
// standard error, when the stage fails before the command runs.
int runStage(const std::vector<std::string>& arguments);

}  // namespace glimmo::sandbox
