#pragma once

// Playing an arena: every pair of its shard that has no result yet, as one
// glimmo_judge run each, `jobs` at once, each finished game appended to
// results.csv as it ends.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "arena/arena_directory.h"
#include "arena/arena_paths.h"
#include "arena/arena_plan.h"
#include "arena/sequential_test.h"

namespace glimmo::arena {

struct ArenaOptions {
    std::string directory = "arena-out";
    std::string judge;  // the glimmo_judge program, absolute
    int jobs = 1;
    bool quiet = false;
    bool terminal = false;  // whether the progress stream is a terminal
    // The words before the judge's own for a player's games, the program that
    // runs the judge (none when not set: the judge is run itself).
    std::function<std::vector<std::string>(const Player&)> judgeWrapper;
    // The player command that the judge runs (when not set: the player's own).
    std::function<std::string(const Player&)> playerCommand;
    // How long a judge may run before the arena kills its process group and
    // writes the game as an error of its own kind (judgeTimeBound of the plan's
    // moves when not set).
    std::optional<std::chrono::milliseconds> judgeBound;
    // Whether each game's record is audited against its game and the judge's
    // summary before its result is written; a game that fails scores nothing.
    bool auditGames = false;
    // Whether the start of each turn's output of the player is kept, in
    // judge/PLAYER/GAME/turn_output.txt, by the per-game sandbox's client
    // `turnClient` (absolute): with the sandbox its --keep-output, without it
    // the client run by the judge in place of the player's command.
    bool keepOutput = false;
    std::string turnClient;
    // Whether the games whose result is one of the arena's own errors (see
    // endedInArenaError) are played again.
    bool retryErrors = false;
    // Players that cannot be run, each with why ("its build failed (exit
    // status 1)"): each game of theirs still to play gets, instead of a judge
    // run, a result of its own kind (notRunnableMessage(why), 0 moves and
    // points), while the others play on.
    std::map<std::string, std::string> notRunnable;
};

// The longest a judge of `moves` moves can honestly take: each move the
// player's limit and a second for the judge, and a minute besides.
std::chrono::milliseconds judgeTimeBound(std::int32_t moves);

// How long a judge of the arena's games of `moves` moves may run: the
// options' bound, else judgeTimeBound.
std::chrono::milliseconds judgeBoundOf(const ArenaOptions& options, std::int32_t moves);

struct ArenaOutcome {
    int stopSignal = 0;  // SIGINT, SIGTERM or SIGHUP when one stopped the arena
    std::size_t finishedHere = 0;
    // Of an arena played until settled: its test where the arena left it (of
    // shards, the merged test as this shard last read the others').
    std::optional<SequentialTest> sequentialTest;
};

// Of shard K of an arena played until settled, whose directory must be
// SOMEWHERE/shard-K: the directories of the other shards, SOMEWHERE/shard-J.
// Throws ArenaError when the directory is not so named.
std::vector<std::string> peerShardDirectories(const ArenaPlan& plan, const std::string& directory);

// Plays the games without a result in the directory that prepareArenaDirectory
// made (the plan it returned): of a player rerun, those without a result since
// its rerun began; with retryErrors, those that ended in the arena's own
// errors too. Every game started gets a result, unless the arena is stopped:
// on SIGINT, SIGTERM or SIGHUP no new game starts, every running judge is sent
// SIGTERM and waited for, no game that was running gets a result (each is
// played again, whole, on resume), and the signal is returned. An arena played
// until settled stops the same way (returning no signal) once its test is
// settled; a shard of one reads the other shards' results.csv before it starts
// a game. Progress goes to `progress`. Throws ArenaError.
ArenaOutcome runArena(const ArenaPlan& plan, const ArenaOptions& options, std::ostream& progress);

}  // namespace glimmo::arena
