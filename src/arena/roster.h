#pragma once

// A contest's roster: one TOML file that names every player (its command, the
// paths it may read, the variables it is passed, how it is built) and the
// arena's settings, so that thirty players need no thirty options.
//
//   games = ["games"]          # paths are relative to the roster's directory
//   moves = 200
//   sandbox = true
//   memory = 512               # and processes, file-size, disk, files
//   env = ["PYTHONPATH"]       # passed to every player
//
//   [[player]]
//   name = "anna"
//   source = "anna"            # copied into its build directory
//   build = "g++ -O2 -o player main.cpp"
//   command = "\"$GLIMMO_BUILD\"/player"
//   allow = ["data/anna"]
//   env = ["ANNA_LEVEL"]
//   build-time-limit = 300     # seconds

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "arena/arena_plan.h"

namespace glimmo::arena {

// The arena's settings that a roster may give; each is the command-line
// option of the same name, which overrides it.
struct RosterSettings {
    std::vector<std::string> games;  // absolute
    std::optional<std::int32_t> moves;
    std::optional<std::string> out;    // absolute
    std::optional<std::string> judge;  // absolute
    std::optional<int> jobs;
    std::optional<int> judgeTimeoutSeconds;
    std::optional<bool> audit;
    std::optional<bool> sandbox;
    std::optional<bool> keepOutput;
    std::map<std::string, std::int64_t> limits;  // by the sandbox's option names
    std::vector<std::string> passedVariables;    // to every player
};

// A player as the roster gives it: `allowed` absolute (links resolved), and
// `source`, when given, the absolute directory copied into its build
// directory before its build.
struct RosterPlayer {
    Player player;
    std::optional<std::string> source;
};

struct Roster {
    RosterSettings settings;
    std::vector<RosterPlayer> players;
};

// Reads the roster file. Throws ArenaError naming the file and the line of the
// first problem: TOML that does not parse, a key it does not know, a value of
// the wrong type or out of its range, a player without a name or a command, a
// path that does not exist.
Roster readRoster(const std::string& path);

}  // namespace glimmo::arena
