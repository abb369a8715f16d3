#pragma once

// Before an arena's first game, each player is made ready and tried: its build
// runs once (always in a sandbox: a contestant's build is as hostile as its
// player), then its command runs once on the first game's first board, in a
// scratch directory, exactly as its games will run it. A build that fails, or
// a command that the shell cannot find or run, makes the player not runnable.

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "arena/arena_plan.h"
#include "sandbox/sandbox.h"

namespace glimmo::arena {

// The variable that holds a built player's build directory in its games (and
// in its probe): its command names its program by it.
inline constexpr const char* kBuildVariable = "GLIMMO_BUILD";

// How a player's build, probe and games are run.
struct RunSetting {
    std::string glimmo;  // this program, which runs `glimmo sandbox`
    bool sandboxGames = false;
    sandbox::SandboxLimits limits;
    std::string hostPath;          // the PATH whose programs a sandboxed command may name
    std::string workingDirectory;  // where relative words of a command are looked up
    // Signals, blocked by the caller, that stop a build or a try at once.
    const sigset_t* stops = nullptr;
};

// Where an arena directory keeps a player's build (builds/PLAYER/, its output
// builds/PLAYER.log and builds/PLAYER.built once it succeeded) and its probe
// (probes/PLAYER/ and probes/PLAYER.log).
std::filesystem::path buildDirectory(const std::filesystem::path& arena, const std::string& player);
std::filesystem::path probeDirectory(const std::filesystem::path& arena, const std::string& player);

// The player's command as its games run it: found on the host's PATH for a
// sandbox.
std::string commandRun(const Player& player, const RunSetting& setting);

// The paths a sandboxed player's games may read: `allowed` (its program's
// files and its grants), and its build directory when it has a build.
std::vector<std::string> gamePaths(const Player& player, std::vector<std::string> allowed,
                                   const std::filesystem::path& arena);

// The words before the judge's own for the player's games: its build directory
// in kBuildVariable, and for a sandbox `glimmo sandbox --per-game` with the
// player's paths and variables.
std::vector<std::string> gameWrapper(const Player& player, const RunSetting& setting,
                                     const std::vector<std::string>& paths,
                                     const std::filesystem::path& arena);

struct Readiness {
    // Why the player cannot be run (its games are then not played); nothing
    // when it can.
    std::optional<std::string> notRunnable;
    // What else the probe found wrong, only reported ("it wrote no
    // vystup.txt"); empty when nothing.
    std::string warning;
    // The first lines of what the build or the probe printed, for the report.
    std::string output;
    std::chrono::milliseconds buildTook{0};  // zero when nothing was built
    std::chrono::milliseconds probeTook{0};
    // A stop that came while the player was built or tried: nothing is known
    // of it then.
    int stopSignal = 0;
};

// Builds the player when it has a build that has not succeeded yet in this
// arena directory (copying `source` into its build directory first), then
// probes it on `firstGame`'s first board with `moves` moves to play. Throws
// ArenaError when the build or probe cannot be started at all.
Readiness preparePlayer(const Player& player, const std::optional<std::string>& source,
                        const RunSetting& setting, const std::vector<std::string>& paths,
                        const Game& firstGame, std::int32_t moves,
                        const std::filesystem::path& arena);

}  // namespace glimmo::arena
