#pragma once

// How a game's end is reported on standard output.

#include <ostream>
#include <string>

#include "driver/game_state.h"
#include "driver/runtime_exception.h"
#include "texts/judge_texts.h"

namespace glimmo {

// The end message of a game ended by a failure. The failure's text is taken up
// to its first NUL (a refused character of the game file may be one).
std::string failureEndMessage(const RuntimeException& failure);

// Three lines, each ended by std::endl: the end message, the moves played and
// the points.
void writeClosingSummary(std::ostream& out, const std::string& endMessage, const GameState& state);

}  // namespace glimmo
