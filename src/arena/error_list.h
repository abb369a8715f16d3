#pragma once

// The games of an arena that ended in an error, one after the other: who played
// which game, the kind of error, the judge's message and where the judge's
// standard error is kept.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "arena/arena_results.h"

namespace glimmo::arena {

// How many of the results ended in an error (any ending but the moves used up
// and no valid move left).
std::size_t errorCount(const ArenaResults& results);

// Lists every result that ended in an error; `results` must be loaded with
// its results kept. Each game takes two lines:
//   PLAYER on GAME: KIND: MESSAGE (on one line: files/record_lines.h escapedText)
//     stderr: DIR/judge/PLAYER/GAME/stderr.txt
void writeErrorList(const ArenaResults& results, std::ostream& out);

// The glimmo command that lists them, each directory quoted for the shell.
std::string errorListCommand(const std::vector<std::string>& directories);

}  // namespace glimmo::arena
