#pragma once

// The players of `glimmo arena`: its plan from the command line and a
// roster, what each may read in its sandbox, and each built and tried before
// the first game.

#include <map>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "arena/arena_plan.h"
#include "arena/player_preparation.h"
#include "arena/roster.h"
#include "glimmo/arena_settings.h"

namespace glimmo::cli {

// The plan: the roster's players, then those of --player, on the games.
arena::ArenaPlan planOf(const ArenaSettings& settings,
                        const std::vector<arena::RosterPlayer>& rosterPlayers);

// The roster's settings, where the command line did not give them.
void applyRoster(const arena::RosterSettings& roster, const CLI::App& command,
                 ArenaSettings& settings);

// What each player's sandbox allows it to read: the files its command names
// and its grants, none of which may give it a game or the arena's directory.
// Without --sandbox, nothing.
std::map<std::string, std::vector<std::string>> playersPaths(const ArenaSettings& settings,
                                                             const arena::ArenaPlan& plan,
                                                             const arena::RunSetting& setting);

// How the players' builds, tries and games are run.
arena::RunSetting runSettingOf(const ArenaSettings& settings);

struct PreparedPlayers {
    std::map<std::string, std::string> notRunnable;  // player: why
    int stopSignal = 0;  // a stop that came before every player was ready
};

// Each player's build, then a try of its command, before the first game. A
// player of the command line that cannot be run refuses the arena (throws
// arena::ArenaError): that is the organiser's own typing. One of the roster
// is reported, and its games are written as not runnable, so that the others
// play on.
PreparedPlayers preparePlayers(const ArenaSettings& settings, const arena::ArenaPlan& plan,
                               const std::vector<arena::RosterPlayer>& rosterPlayers,
                               const arena::RunSetting& setting,
                               const std::map<std::string, std::vector<std::string>>& paths);

}  // namespace glimmo::cli
