#include "arena/player_preparation.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "arena/arena_error.h"
#include "arena/bounded_command.h"
#include "arena/player_command.h"
#include "arena/run_file.h"
#include "driver/runtime_exception.h"
#include "files/file_names.h"
#include "files/game_description.h"
#include "files/player_exchange.h"
#include "process/wait.h"
#include "sandbox/remove_tree.h"
#include "texts/judge_texts.h"

namespace glimmo::arena {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBuildsDirectory = "builds";
constexpr const char* kProbesDirectory = "probes";
constexpr const char* kShell = "/bin/sh";
constexpr const char* kEnvProgram = "/usr/bin/env";
// The probe's limit: the judge's for the player, and time to make its sandbox.
constexpr auto kProbeSlack = std::chrono::seconds(2);
// Of the output shown in a report, at most so many lines, each cut at so many
// bytes (and then marked "...").
constexpr int kShownLines = 5;
constexpr std::size_t kShownLineBytes = 200;
// Status of a command that the shell found but could not run.
constexpr int kCannotRunStatus = 126;

fs::path besideAs(const fs::path& directory, const char* extension) {
    return directory.parent_path() / (directory.filename().string() + extension);
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) {
        throw ArenaError("cannot write " + path.string());
    }
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A directory made anew and empty: what a player left there before is removed
// without following any link.
void freshDirectory(const fs::path& directory) {
    if (!sandbox::removeTree(directory.string())) {
        throw ArenaError("cannot remove " + directory.string() + ": " + std::strerror(errno));
    }
    fs::create_directories(directory);
}

// The first lines of a command's output, each of printable text, for a
// message on the terminal.
std::string firstLines(const std::string& output) {
    std::string shown;
    int lines = 0;
    std::size_t lineBytes = 0;
    for (const char c : output) {
        if (c == '\n') {
            if (++lines == kShownLines) {
                break;
            }
            shown += '\n';
            lineBytes = 0;
            continue;
        }
        if (lineBytes > kShownLineBytes) {
            continue;
        }
        if (++lineBytes > kShownLineBytes) {
            shown += "...";
        } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) {
            shown += c;
        } else if (c == '\t') {
            shown += ' ';
        }
    }
    while (!shown.empty() && shown.back() == '\n') {
        shown.pop_back();
    }
    return shown;
}

// What the build's marker holds: the build as it ran, so that a changed build
// runs again, and so does the build of a player whose games are played again.
std::string buildMarker(const Player& player, const std::optional<std::string>& source) {
    return player.build + "\n" + source.value_or("") + "\nrerun " + std::to_string(player.rerun) +
           "\n";
}

std::vector<std::string> withBuildVariable(const Player& player) {
    std::vector<std::string> passed = player.passedVariables;
    if (!player.build.empty()) {
        passed.emplace_back(kBuildVariable);
    }
    return passed;
}

fs::path absoluteBuildDirectory(const fs::path& arena, const std::string& player) {
    return fs::absolute(buildDirectory(arena, player)).lexically_normal();
}

// The words before a command of the player's (the judge with `perGame`, else
// the shell): its build directory in kBuildVariable, and for a sandbox
// `glimmo sandbox` with the player's paths and variables.
std::vector<std::string> wrapperWords(const Player& player, const RunSetting& setting,
                                      const std::vector<std::string>& paths, const fs::path& arena,
                                      bool perGame) {
    std::vector<std::string> words;
    if (!player.build.empty()) {
        words = {kEnvProgram, std::string(kBuildVariable) + "=" +
                                  absoluteBuildDirectory(arena, player.name).string()};
    }
    if (setting.sandboxGames) {
        const auto sandbox =
            sandboxWords(setting.glimmo, perGame, paths, withBuildVariable(player), setting.limits);
        words.insert(words.end(), sandbox.begin(), sandbox.end());
    }
    return words;
}

// Runs a build or a try, stopped by the setting's stops, and keeps its output
// beside its directory (DIRECTORY.log), its first lines and its time in
// `readiness`.
BoundedRun runLogged(BoundedCommand& command, const RunSetting& setting, const fs::path& directory,
                     Readiness& readiness, std::chrono::milliseconds& took) {
    command.stops = setting.stops;
    const BoundedRun run = runBounded(command);
    writeFile(besideAs(directory, ".log"), run.output);
    took = run.took;
    readiness.output = firstLines(run.output);
    readiness.stopSignal = run.stopSignal;
    return run;
}

// Runs the build in its directory, always in a sandbox with the player's
// limits: what it may read is what the player's games may (but its own
// directory, which it works in).
void build(const Player& player, const std::optional<std::string>& source,
           const RunSetting& setting, const std::vector<std::string>& allowed,
           const fs::path& directory, Readiness& readiness) {
    const fs::path marker = besideAs(directory, ".built");
    if (fs::exists(marker) && readFile(marker) == buildMarker(player, source)) {
        return;
    }
    fs::remove(marker);
    freshDirectory(directory);
    if (source) {
        fs::copy(*source, directory, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    BoundedCommand command;
    command.words =
        sandboxWords(setting.glimmo, false, allowed, player.passedVariables, setting.limits);
    command.words.insert(command.words.end(), {kShell, "-c", player.build});
    command.directory = directory.string();
    command.limit = std::chrono::seconds(player.buildTimeLimitSeconds);
    const BoundedRun run = runLogged(command, setting, directory, readiness, readiness.buildTook);
    if (run.stopSignal != 0) {
        return;
    }
    if (run.timedOut) {
        readiness.notRunnable = "its build ran past its limit of " +
                                std::to_string(player.buildTimeLimitSeconds) + " s";
    } else if (run.status != 0) {
        readiness.notRunnable = "its build failed (exit status " + std::to_string(run.status) + ")";
    } else {
        writeFile(marker, buildMarker(player, source));
    }
}

// What the probe's vystup.txt tells, read as the arena reads what a player
// left: never through a link, never blocking.
std::string moveProblem(const fs::path& directory) {
    const RunFileRead output = readRunFile(directory.string(), kPlayerOutputName, 4096);
    if (!output.bytes) {
        return "it left no vystup.txt that could be read (" + output.problem + ")";
    }
    std::istringstream in(*output.bytes);
    try {
        readMoveLine(in);
    } catch (const RuntimeException& error) {
        return std::string("its move line: ") + error.what();
    }
    return "";
}

void probe(const Player& player, const RunSetting& setting, const std::vector<std::string>& paths,
           const Game& firstGame, std::int32_t moves, const fs::path& arena, Readiness& readiness) {
    const fs::path directory = probeDirectory(arena, player.name);
    freshDirectory(directory);
    Board board{};
    RefillColumns refill;
    try {
        loadGameDescription(firstGame.path, board, refill);
    } catch (const RuntimeException& error) {
        throw ArenaError("game " + firstGame.path + ": " + error.what());
    }
    writeFile(directory / kPlayerInputName, playerInputText(moves, board));
    BoundedCommand command;
    command.words = wrapperWords(player, setting, paths, arena, false);
    command.words.insert(command.words.end(), {kShell, "-c", commandRun(player, setting)});
    command.directory = directory.string();
    command.limit = std::chrono::milliseconds(texts::kTimeLimitMs) + kProbeSlack;
    const BoundedRun run = runLogged(command, setting, directory, readiness, readiness.probeTook);
    if (run.stopSignal != 0) {
        return;
    }
    if (!run.timedOut && (run.status == process::kNotRunStatus || run.status == kCannotRunStatus)) {
        readiness.notRunnable =
            std::string(run.status == process::kNotRunStatus ? "its command was not found"
                                                             : "its command could not be run") +
            " (exit status " + std::to_string(run.status) + ")";
    } else if (run.timedOut) {
        readiness.warning =
            "it did not finish within " +
            std::to_string(
                std::chrono::duration_cast<std::chrono::seconds>(command.limit).count()) +
            " s";
    } else if (run.status != 0) {
        readiness.warning = "it ended with exit status " + std::to_string(run.status);
    } else {
        readiness.warning = moveProblem(directory);
    }
}

}  // namespace

fs::path buildDirectory(const fs::path& arena, const std::string& player) {
    return arena / kBuildsDirectory / player;
}

fs::path probeDirectory(const fs::path& arena, const std::string& player) {
    return arena / kProbesDirectory / player;
}

std::string commandRun(const Player& player, const RunSetting& setting) {
    return setting.sandboxGames ? commandByHostPath(player.command, setting.hostPath)
                                : player.command;
}

std::vector<std::string> gamePaths(const Player& player, std::vector<std::string> allowed,
                                   const fs::path& arena) {
    if (!player.build.empty()) {
        allowed.push_back(absoluteBuildDirectory(arena, player.name).string());
    }
    return allowed;
}

std::vector<std::string> gameWrapper(const Player& player, const RunSetting& setting,
                                     const std::vector<std::string>& paths, const fs::path& arena) {
    return wrapperWords(player, setting, paths, arena, true);
}

Readiness preparePlayer(const Player& player, const std::optional<std::string>& source,
                        const RunSetting& setting, const std::vector<std::string>& paths,
                        const Game& firstGame, std::int32_t moves, const fs::path& arena) {
    Readiness readiness;
    if (!player.build.empty()) {
        build(player, source, setting, paths, buildDirectory(arena, player.name), readiness);
        if (readiness.notRunnable || readiness.stopSignal != 0) {
            return readiness;
        }
    }
    probe(player, setting, gamePaths(player, paths, arena), firstGame, moves, arena, readiness);
    return readiness;
}

}  // namespace glimmo::arena
