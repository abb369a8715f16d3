#pragma once

// The arena's report: its results loaded (arena/arena_results.h), the players
// ranked (arena/standings.h), compared pair by pair (arena/comparisons.h) and
// written out (arena/report_output.h).

#include "arena/arena_results.h"
#include "arena/comparisons.h"
#include "arena/report_output.h"
#include "arena/standings.h"
