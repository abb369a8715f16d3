#pragma once

// A turn in the terminal: moves left, the board shown with the move's two stones
// in parentheses, the run time and the move, then each wave with its triples in
// brackets, its points, and the points and total of the move. With colour, ANSI
// escapes colour each stone and show marks in reverse video.

#include <cstdint>
#include <ostream>

#include "record/record_replay.h"

namespace glimmo::replay {

// Colour when standard output is a terminal and NO_COLOR is not set (to anything).
bool wantColour(bool outputIsTerminal, const char* noColour);

// A turn read with its waves.
void writeTurnText(std::ostream& out, const record::Turn& turn, bool colour);

// The end of the game: the end message, the failing turn's reason, the counts.
void writeEndingText(std::ostream& out, record::Ending ending, std::int32_t lastTurn,
                     std::int32_t movesPlayed, std::int32_t points);

}  // namespace glimmo::replay
