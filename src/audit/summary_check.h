#pragma once

// The judge's closing summary (its standard output saved to a file) checked
// against how the record says the game ended.

#include <cstdint>
#include <istream>
#include <optional>
#include <string>

#include "record/record_replay.h"

namespace glimmo::audit {

// What the record tells about the end of the game.
struct RecordedEnd {
    record::Ending ending = record::Ending::MovesUsedUp;
    bool noTurn = false;  // the record holds no turn
    std::int32_t movesPlayed = 0;
    std::int32_t points = 0;
};

// Reads the summary with bounded memory and checks its last three lines: the
// end message, the moves played and the points, each ended by a line feed.
// Lines before them are the player's own output, which shares the judge's
// standard output, and are not checked. Returns the first difference, or
// nullopt when the summary fits the record.
struct SummaryDifference {
    std::int64_t line = 0;  // the summary's line (from 1); 0 where no single line can be shown
    std::string message;
};
std::optional<SummaryDifference> checkSummary(std::istream& summary, const RecordedEnd& end);

}  // namespace glimmo::audit
