/*
 * Turns settings and roster into an arena's players and makes them ready. applyRoster fills in
 * what the command line left open and so goes before planOf, which joins both sources of players
 * into one plan. From that plan playersPaths works out what each sandbox may read, and
 * preparePlayers uses the result, with the setting from runSettingOf, as it builds and tries the
 * players in the plan's order. A roster player that cannot run is recorded under its name, while
 * one from the command line ends the arena.
 */
#include "glimmo/arena_players.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>

#include "arena/arena_error.h"
#include "arena/sandbox_access.h"
#include "arena/sequential_pairs.h"
#include "glimmo/commands.h"
#include "sandbox/sandbox_limits.h"

namespace glimmo::cli {

namespace fs = std::filesystem;

namespace {

// Each line of `text` on a line of its own below a message, indented.
std::string indented(const std::string& text) {
    // Each line is preceded by its newline, so the result can follow a message directly. Empty
    // text adds nothing, and a newline at the end adds no blank line.
    std::string shown;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        shown += "\n    " + line;
    }
    return shown;
}

}  // namespace

arena::ArenaPlan planOf(const ArenaSettings& settings,
                        const std::vector<arena::RosterPlayer>& rosterPlayers) {
    std::vector<arena::Player> players;
    for (const auto& entry : rosterPlayers) {
        players.push_back(entry.player);
        // The shared names go in front of those the roster lists for this player, which are kept.
        // A player of --player is given the shared list alone.
        auto& passed = players.back().passedVariables;
        passed.insert(passed.begin(), settings.passedVariables.begin(),
                      settings.passedVariables.end());
    }
    for (const auto& definition : settings.players) {
        players.push_back(arena::parsePlayer(definition));
        players.back().passedVariables = settings.passedVariables;
    }
    std::vector<arena::Grant> grants;
    for (const auto& grant : settings.grants) {
        grants.push_back(arena::parseGrant(grant));
    }
    // Runs once both kinds of player are in the list, so a grant can name either.
    arena::grantPaths(players, grants, fs::current_path().string());
    std::optional<arena::SequentialTestSettings> sequential;
    if (!settings.untilSettled.empty()) {
        sequential =
            arena::parseSequentialTest(settings.untilSettled, settings.alpha, settings.beta);
    }
    return arena::makePlan(arena::collectGames(settings.games), std::move(players), settings.moves,
                           arena::parseShard(settings.shard), sequential);
}

void applyRoster(const arena::RosterSettings& roster, const CLI::App& command,
                 ArenaSettings& settings) {
    // A setting changes when the roster has a value and the option was not typed. With 50 moves in
    // the roster, --moves 20 keeps 20; without --moves the default gives way to 50, since a
    // default leaves the count at zero.
    const auto unless = [&command](const char* option, auto& setting, const auto& value) {
        if (value && command.count(option) == 0) {
            setting = *value;
        }
    };
    if (command.count("--games") == 0) {
        settings.games = roster.games;
    }
    unless("--moves", settings.moves, roster.moves);
    unless("--out", settings.out, roster.out);
    unless("--judge", settings.judge, roster.judge);
    unless("--jobs", settings.jobs, roster.jobs);
    unless("--audit", settings.audit, roster.audit);
    unless("--sandbox", settings.sandbox, roster.sandbox);
    unless("--keep-output", settings.keepOutput, roster.keepOutput);
    for (const sandbox::LimitOption& limit : sandbox::kLimitOptions) {
        const auto given = roster.limits.find(std::string(limit.name));
        if (given != roster.limits.end() && command.count(limit.option()) == 0) {
            // `limit.field` is a pointer to member, so one loop serves each limit in
            // kLimitOptions. The roster is searched by the limit's name, the command line by its
            // option().
            settings.limits.*limit.field = given->second;
        }
    }
    if (roster.judgeTimeoutSeconds && command.count("--judge-timeout") == 0) {
        settings.judgeTimeoutSeconds = roster.judgeTimeoutSeconds;
    }
    // As with --games, one list replaces the other: a single --env drops the whole of the roster's
    // shared list.
    if (command.count("--env") == 0) {
        settings.passedVariables = roster.passedVariables;
    }
}

std::map<std::string, std::vector<std::string>> playersPaths(const ArenaSettings& settings,
                                                             const arena::ArenaPlan& plan,
                                                             const arena::RunSetting& setting) {
    if (!settings.sandbox) {
        return {};
    }
    const auto allowed = arena::allowedPaths(plan, setting.workingDirectory, setting.hostPath);
    arena::refuseExposingPaths(allowed, plan.games, settings.out);
    for (const arena::Player& player : plan.players) {
        for (const std::string& name : player.passedVariables) {
            // A variable set to the empty string passes, as getenv returns null just for one that
            // is not set.
            if (std::getenv(name.c_str()) == nullptr) {
                throw arena::ArenaError("--env " + name + ": no such variable is set");
            }
        }
    }
    return allowed;
}

arena::RunSetting runSettingOf(const ArenaSettings& settings) {
    arena::RunSetting setting;
    setting.glimmo = thisProgram().string();
    setting.sandboxGames = settings.sandbox;
    setting.limits = settings.limits;
    const char* path = std::getenv("PATH");
    // Building a std::string from a null pointer is undefined, so an unset PATH becomes empty
    // text.
    setting.hostPath = path ? path : "";
    setting.workingDirectory = fs::current_path().string();
    return setting;
}

PreparedPlayers preparePlayers(const ArenaSettings& settings, const arena::ArenaPlan& plan,
                               const std::vector<arena::RosterPlayer>& rosterPlayers,
                               const arena::RunSetting& setting,
                               const std::map<std::string, std::vector<std::string>>& paths) {
    PreparedPlayers prepared;
    auto& notRunnable = prepared.notRunnable;
    std::chrono::milliseconds builds{0};
    std::chrono::milliseconds tries{0};
    for (const arena::Player& player : plan.players) {
        std::optional<std::string> source;
        // The source is looked up by name among the roster's entries. Without a matching entry the
        // optional stays empty, as for a player given by --player.
        for (const auto& entry : rosterPlayers) {
            if (entry.player.name == player.name) {
                source = entry.source;
            }
        }
        const auto found = paths.find(player.name);
        const auto readiness =
            arena::preparePlayer(player, source, setting,
                                 found == paths.end() ? std::vector<std::string>{} : found->second,
                                 plan.games.front(), plan.moves, settings.out);
        // Checked before the player is judged, so a stop is not reported as a command that cannot
        // run. The remaining players are left untried, and the caller skips the games on a nonzero
        // signal.
        if (readiness.stopSignal != 0) {
            prepared.stopSignal = readiness.stopSignal;
            return prepared;
        }
        const std::string shown = indented(readiness.output);
        builds += readiness.buildTook;
        tries += readiness.probeTook;
        if (readiness.notRunnable && !player.fromRoster) {
            throw arena::ArenaError("player " + player.name +
                                    " cannot be run: " + *readiness.notRunnable + shown);
        }
        if (readiness.notRunnable) {
            std::cerr << "glimmo arena: player " << player.name
                      << " cannot be run: " << *readiness.notRunnable
                      << "; its games are written as not runnable" << shown << std::endl;
            notRunnable[player.name] = *readiness.notRunnable;
        } else if (!readiness.warning.empty()) {
            std::cerr << "glimmo arena: player " << player.name
                      << ", tried on the first board: " << readiness.warning << shown << std::endl;
        }
    }
    if (!settings.quiet) {
        // Milliseconds to seconds with one decimal: 1260 gives 1.3.
        const auto seconds = [](std::chrono::milliseconds ms) {
            std::ostringstream text;
            text << std::fixed << std::setprecision(1) << static_cast<double>(ms.count()) / 1000;
            return text.str();
        };
        // The times are sums over the players, and the build part is left out when its sum is
        // zero.
        std::cerr << "glimmo arena: " << plan.players.size()
                  << (plan.players.size() == 1 ? " player" : " players")
                  << " tried on the first board in " << seconds(tries) << " s"
                  << (builds.count() > 0 ? ", built in " + seconds(builds) + " s" : "")
                  << std::endl;
    }
    return prepared;
}

}  // namespace glimmo::cli
