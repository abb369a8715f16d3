#pragma once

// How a recorded game's end is named, and which end messages of the judge's
// closing summary fit it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "record/record_replay.h"

namespace glimmo::record {

// A few words for the verdict line: "moves used up", "no valid move left", ...
// A record that stops after a turn's board cannot tell a player over the time
// limit from a judge stopped by a signal while the player ran: only the
// closing summary settles it, so its name depends on whether one was checked.
std::string_view endingName(Ending ending, bool summaryChecked = false);

// Whether the judge ends a game that ended so with this end message (the first
// line of its closing summary, without the line end). A failure ending takes
// the failure prefix and one of the judge's messages for that kind of failure;
// for TimeLimit the run time in it must lie above the limit. `noTurn` is a
// record without any turn: the judge's check of the move count comes before
// the valid-move search, so such a record also fits the moves-used-up message.
bool endMessageFits(Ending ending, std::string_view message, bool noTurn);

// The run time that an end message of a run over the time limit tells (with or
// without the failure prefix); nothing for any other message.
std::optional<std::int64_t> timeLimitRunMs(std::string_view message);

// The end message (or its form, with <...> for the parts that vary) shown as
// the expected text when the summary's message does not fit.
std::string expectedEndMessage(Ending ending, bool noTurn);

}  // namespace glimmo::record
