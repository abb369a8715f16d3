#pragma once

// What a resume plays: the plan that an arena directory keeps, brought up to
// date with the one given now. Players may join (late players, each playing
// only its own games); a player's games may all be played again (--rerun),
// which is the one way to give it other settings of its own; nothing else may
// change.

#include <cstdint>
#include <string>
#include <vector>

#include "arena/arena_plan.h"

namespace glimmo::arena {

struct ResumeRequest {
    // Players whose games are all played again, with their settings as given now.
    std::vector<std::string> rerun;
};

// The plan to play in `directory` (as messages name it), whose arena.json
// holds `kept` and whose results.csv holds `resultRows` results: `kept` with
// the settings given now (kept from now on where `kept` has none), its players
// in its order with their settings as given, then the given players it lacks
// as late ones (a cohort after every other), and each player that
// `resume.rerun` names with its rerun counted and begun at row `resultRows`.
// Throws ArenaError, naming what differs, for other games, shard, sequential
// test, moves or settings; a kept player not given; other players than its
// two, or in another order, for an arena played until settled; a rerun of no
// kept player; and a kept player whose own settings differ but that is not
// rerun.
ArenaPlan resumedPlan(const ArenaPlan& kept, const ArenaPlan& given, const ResumeRequest& resume,
                      std::uint64_t resultRows, const std::string& directory);

}  // namespace glimmo::arena
