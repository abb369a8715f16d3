#pragma once

// How a replayed game ended, in words: the judge's end message where the record
// determines it letter for letter, and for a failing last turn its reason.

#include <cstdint>
#include <string>

#include "record/record_replay.h"

namespace glimmo::replay {

struct EndingText {
    std::string message;  // the summary's first line, or an English note where the
                          // record does not hold what the judge printed
    std::string reason;   // why the last turn failed; empty for a normal end
};

EndingText endingText(record::Ending ending, std::int32_t lastTurn);

// A short name of the ending for scripts: "moves-used-up", "no-valid-move",
// "time-limit", "no-move", "scored-nothing", "endless-cascade".
const char* endingName(record::Ending ending);

}  // namespace glimmo::replay
