#pragma once

// What each sandboxed player may read: the files its command names and the
// paths granted to it with --allow NAME=PATH, none of which may give it the
// games or the arena's own directory, and what every sandbox shows, where no
// game may lie.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "arena/arena_plan.h"

namespace glimmo::arena {

struct Grant {
    std::string player;
    std::string path;
};

// "NAME=PATH". Throws ArenaError when it is not one.
Grant parseGrant(const std::string& text);

// Adds each grant's path, absolute and with links resolved (relative to
// `workingDirectory`), to its player's allowed paths, each path once. Throws
// ArenaError for a grant of an unknown player or of a path that does not exist.
void grantPaths(std::vector<Player>& players, const std::vector<Grant>& grants,
                const std::string& workingDirectory);

// For each player of the plan, the paths its sandbox allows, absolute and with
// links resolved: the files its command names (its first word as `hostPath`
// finds it, see commandByHostPath), then its allowed paths.
std::map<std::string, std::vector<std::string>> allowedPaths(const ArenaPlan& plan,
                                                             const std::string& workingDirectory,
                                                             const std::string& hostPath);

// Why `allowed` must not be allowed, as words after "which": it is or holds a
// game file, or is, holds or lies in the output directory. Nothing when it is
// safe.
std::optional<std::string> exposureOf(const std::string& allowed, const std::vector<Game>& games,
                                      const std::string& outputDirectory);

// Throws ArenaError, naming the player, the path and what it would expose, for
// the first allowed path that exposes something.
void refuseExposingPaths(const std::map<std::string, std::vector<std::string>>& allowed,
                         const std::vector<Game>& games, const std::string& outputDirectory);

// Throws ArenaError, naming the game and the place, for the first game whose
// file (absolute, links resolved) lies where every sandbox shows it to every
// player: in a system directory (where `cmake --install` and the Debian package
// put the example games) or an /etc entry. Needs only the games' paths, so
// that it can run before any game file is read.
void refuseGamesShownToEveryPlayer(const std::vector<Game>& games);

}  // namespace glimmo::arena
