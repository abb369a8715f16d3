#pragma once

#include <string>

#include "driver/game_state.h"

namespace glimmo {

// Loads the game, opens the record and plays turn after turn. Returns the end
// message of a normal end; every failure leaves as RuntimeException.
std::string playGame(GameState& state, const std::string& gameFileName,
                     const std::string& playerCommand);

}  // namespace glimmo
