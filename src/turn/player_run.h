#pragma once

// One run of a player's command as the judge runs it: through /bin/sh -c, in
// the current directory and a process group of its own, waited for without a
// limit unless one is given; nothing of it is left running afterwards. Its
// standard output and error are pipes of their own, of which the first
// kTurnOutputLimit bytes each are kept.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glimmo::turn {

// What is kept of one output stream.
struct CapturedOutput {
    std::string text;          // the first bytes
    std::uint64_t length = 0;  // all that came
};

struct PlayerRun {
    int status = 0;          // as a shell shows it: the code, or 128 + the signal
    std::int64_t runMs = 0;  // whole milliseconds on the monotonic clock
    bool timedOut = false;   // killed at the time limit
    CapturedOutput output;   // standard output
    CapturedOutput errors;   // standard error
};

// `wrapper` runs the shell (a sandbox's words, ending in "--"); empty for
// none. `limitMs`: the run is killed, with everything it started, once it has
// run that long. Throws TurnError when it cannot be started.
PlayerRun runPlayerOnce(const std::vector<std::string>& wrapper, const std::string& command,
                        std::optional<std::int64_t> limitMs);

}  // namespace glimmo::turn
