/*
 * Works out which paths each sandboxed player may read and refuses those that would show it a game
 * or the arena's output. grantPaths() puts the --allow grants into the players, so it has to run
 * before allowedPaths() gathers their lists, whose result refuseExposingPaths() then checks. The
 * checks compare paths with links resolved, so a link does not hide where a path leads.
 * refuseGamesShownToEveryPlayer() stands apart and needs the games alone.
 */
#include "arena/sandbox_access.h"

#include <algorithm>
#include <filesystem>

#include "arena/arena_error.h"
#include "arena/player_command.h"
#include "sandbox/system_directories.h"

namespace glimmo::arena {

namespace fs = std::filesystem;

namespace {

// The path absolute, links resolved as far as it exists.
fs::path resolved(const fs::path& path) {
    // weakly_canonical() accepts a path whose last parts do not exist yet; when it fails, the
    // absolute path without resolved links is used.
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error).lexically_normal();
    const fs::path canonical = fs::weakly_canonical(absolute, error);
    return error ? absolute : canonical;
}

// Whether `inner` is `outer` or lies under it.
bool within(const fs::path& inner, const fs::path& outer) {
    // Compares whole components, not characters: /games2 relative to /games is ../games2 and so
    // outside, /games/a gives a, and the path itself gives a single dot.
    const fs::path relative = inner.lexically_relative(outer);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

Grant parseGrant(const std::string& text) {
    // Splits at the first equals sign, so the path may contain more of them: anna=x=y grants x=y
    // to anna. An empty name or path is refused.
    const auto equals = text.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) {
        throw ArenaError("--allow needs NAME=PATH, got: " + text);
    }
    return Grant{text.substr(0, equals), text.substr(equals + 1)};
}

namespace {

void addOnce(std::vector<std::string>& paths, const std::string& path) {
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) {
        paths.push_back(path);
    }
}

}  // namespace

void grantPaths(std::vector<Player>& players, const std::vector<Grant>& grants,
                const std::string& workingDirectory) {
    for (const auto& grant : grants) {
        const auto found = std::find_if(players.begin(), players.end(),
                                        [&](const Player& p) { return p.name == grant.player; });
        if (found == players.end()) {
            throw ArenaError("--allow " + grant.player + "=" + grant.path +
                             ": no player is named " + grant.player);
        }
        // An absolute grant.path replaces the working directory in this join.
        const fs::path path = resolved(fs::path(workingDirectory) / grant.path);
        std::error_code error;
        if (!fs::exists(path, error)) {
            throw ArenaError("--allow " + grant.player + "=" + grant.path + ": no such path");
        }
        // Added after resolving, so two grants that reach one path through different links count
        // once. Grants handled before one that throws stay in `players`.
        addOnce(found->allowed, path.string());
    }
}

std::map<std::string, std::vector<std::string>> allowedPaths(const ArenaPlan& plan,
                                                             const std::string& workingDirectory,
                                                             const std::string& hostPath) {
    std::map<std::string, std::vector<std::string>> allowed;
    for (const auto& player : plan.players) {
        auto& paths = allowed[player.name];
        // The program files start the list and the player's own paths follow exactly as stored, so
        // they must already be absolute and resolved.
        paths = playerProgramFiles(commandByHostPath(player.command, hostPath), workingDirectory);
        for (const auto& path : player.allowed) {
            addOnce(paths, path);
        }
    }
    return allowed;
}

std::optional<std::string> exposureOf(const std::string& allowed, const std::vector<Game>& games,
                                      const std::string& outputDirectory) {
    const fs::path path = resolved(allowed);
    for (const auto& game : games) {
        // Tested in one direction only: with the game /d/games/1, allowing /d or /d/games is
        // refused, while /d/anna passes.
        if (within(resolved(game.path), path)) {
            return "is or holds game file " + game.path;
        }
    }
    const fs::path out = resolved(outputDirectory);
    if (within(out, path)) {
        return "is or holds the output directory " + out.string();
    }
    // The output directory is tested in both directions, since a path inside it would show part of
    // the arena's output.
    if (within(path, out)) {
        return "lies in the output directory " + out.string();
    }
    return std::nullopt;
}

void refuseExposingPaths(const std::map<std::string, std::vector<std::string>>& allowed,
                         const std::vector<Game>& games, const std::string& outputDirectory) {
    for (const auto& [player, paths] : allowed) {
        for (const auto& path : paths) {
            if (const auto exposed = exposureOf(path, games, outputDirectory)) {
                throw ArenaError("player " + player + " would be allowed to read " + path +
                                 ", which " + *exposed +
                                 " (keep games and --out apart from players' files)");
            }
        }
    }
}

void refuseGamesShownToEveryPlayer(const std::vector<Game>& games) {
    for (const auto& game : games) {
        const fs::path path = resolved(game.path);
        const char* place = sandbox::alwaysShownPlaceOf(path);
        if (place == nullptr) {
            continue;
        }
        // Tells where the game really lies when the path given is not the resolved one, as the
        // place named next may not appear in it.
        const std::string resolution =
            path == fs::path(game.path) ? "" : " (that is " + path.string() + ")";
        const std::string where = path == fs::path(place) ? "is " : "lies under ";
        throw ArenaError("game " + game.path + resolution + " " + where + place +
                         ", which the sandbox shows to every player (keep the games elsewhere: "
                         "copy them, or make fresh ones with glimmo gen)");
    }
}

}  // namespace glimmo::arena
