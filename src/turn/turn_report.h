#pragma once

// How `glimmo turn` tells what a turn run again gave: the player's output,
// its run, its move with what it scores, and the record's move beside it.
// Judge's messages are shown in Czech with their English gloss; whatever the
// player wrote is shown escaped, one line of printable ASCII for each of its
// lines.

#include <string>

#include "turn/turn_rerun.h"

namespace glimmo::turn {

// A move as the record and vystup.txt write it: "3 1 3 2".
std::string moveText(const Move& move);

// The whole report of one turn, each line ended by LF.
std::string turnReport(const TurnOutcome& outcome);

// One line (without its end) for --all: the turn, the move and what it
// scores, and whether it is the recorded one.
std::string turnLine(const TurnOutcome& outcome);

}  // namespace glimmo::turn
