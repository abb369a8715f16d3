#pragma once

#include <cstdint>
#include <string>

#include "texts/judge_texts.h"

namespace glimmo {

// Thrown by runPlayer when a signal that ends the judge (SIGTERM, SIGHUP)
// arrived while the player ran. The player is gone by then; the judge is to
// close what it has open (the game record) and then let the signal end it.
struct EndedBySignal {
    int signal = 0;
};

// Runs the command line through /bin/sh -c in the working directory, with the
// judge's standard streams, and returns how long it ran in whole milliseconds
// (monotonic clock). A run over the limit throws RuntimeException; a player
// still running past the limit is killed with its whole process group, and
// nothing the command started is left running when this returns or throws.
// `limitMs` is the judge's limit; the tests of the limit's mechanics pass a
// shorter one (the message is the judge's either way).
std::int64_t runPlayer(const std::string& command, std::int64_t limitMs = texts::kTimeLimitMs);

}  // namespace glimmo
