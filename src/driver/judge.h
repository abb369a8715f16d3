#pragma once

// The judge from its command line to its exit status.

#include <ostream>
#include <string>

#include "driver/game_state.h"

namespace glimmo {

// Plays one whole game; playGame in the program, a stand-in in tests.
using GameRunner = std::string (*)(GameState& state, const std::string& gameFileName,
                                   const std::string& playerCommand);

// Checks and converts the command line (argv[0] is the program name), plays the
// game with `runGame` and prints the closing summary on `out`. Returns 1 for a
// bad command line, reported on `err`, and 0 for every game that started.
// Only RuntimeException ends a game with a summary; any other exception leaves
// this function after the game's own objects (the open record above all) have
// been destroyed.
int runJudge(int argc, const char* const argv[], std::ostream& out, std::ostream& err,
             GameRunner runGame);

}  // namespace glimmo
