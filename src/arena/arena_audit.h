#pragma once

// Every finished game's record audited against its game file and the judge's
// closing summary, so that the table can count the records that fail.

#include <cstddef>
#include <map>
#include <ostream>
#include <string>

#include "arena/arena_report.h"

namespace glimmo::arena {

// The number of failed audits per player (players without failures are left
// out). Each failure is told on `problems` as "PLAYER/GAME: what differs".
// Throws ArenaError when the arena's games are unknown (no arena.json).
std::map<std::string, std::size_t> auditResults(const ArenaResults& loaded, std::ostream& problems);

}  // namespace glimmo::arena
