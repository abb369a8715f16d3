#pragma once

// The glimmo turn command that runs a turn of an arena's game again as the
// arena ran it: the player's command, in glimmo sandbox with the arena's
// limits, paths and variables when its games were sandboxed, and its build
// directory in GLIMMO_BUILD when it has a build. Each word is quoted for the
// shell; the page puts the turn's number between the two parts.

#include <optional>
#include <string>

#include "arena/arena_plan.h"

namespace glimmo::arena_page {

struct TurnCommand {
    std::string beforeTurn;  // "glimmo turn GAME RECORD", with GLIMMO_BUILD before it
    std::string afterTurn;   // "[--sandbox ...] -- COMMAND"
};

// None when the plan does not name the player.
std::optional<TurnCommand> turnCommand(const arena::ArenaPlan& plan, const std::string& arena,
                                       const std::string& player, const std::string& gamePath,
                                       const std::string& recordPath);

}  // namespace glimmo::arena_page
