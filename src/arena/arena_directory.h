#pragma once

// An arena's directory and the plan it keeps in arena.json: written whole at
// the arena's first start, and again when a resume changes it (late players,
// reruns).

#include <optional>
#include <string>

#include "arena/arena_plan.h"
#include "arena/resumed_plan.h"

namespace glimmo::arena {

// The plan that the directory's arena.json holds; none when it has none.
// Throws ArenaError when it is no such file.
std::optional<ArenaPlan> readPlanFile(const std::string& directory);

// Makes the directory an arena directory of the plan and returns the plan to
// play in it. At the first start the directory is created (or must be empty)
// and arena.json holds the plan as given. Later it is the plan of resumedPlan,
// written to arena.json before any game is played (so that a rerun stopped
// at any moment goes on at the next resume). Throws ArenaError, having changed
// nothing, when the directory belongs to another arena, is not an arena
// directory, or the resume changes what it may not.
ArenaPlan prepareArenaDirectory(const ArenaPlan& plan, const std::string& directory,
                                const ResumeRequest& resume = {});

}  // namespace glimmo::arena
