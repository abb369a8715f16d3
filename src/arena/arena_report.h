#pragma once

// The arena's report: its results loaded (arena/arena_results.h), the players
// ranked (arena/standings.h) and written out (arena/report_output.h).

#include "arena/arena_results.h"
#include "arena/report_output.h"
#include "arena/standings.h"
