/*
 * Carries one arena from its settings to an exit status. The plan is made and its games checked,
 * the options and the run setting are filled, the directory is prepared, and the players are built
 * and tried before the games are run. The plan that prepareArenaDirectory returns is the one
 * played, while the table and the page are read back from the directory. A stop signal during the
 * preparation skips the games but still yields the table.
 */
#include "glimmo/arena_play.h"

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <iostream>

#include "arena/arena_run.h"
#include "arena/game_check.h"
#include "arena/player_preparation.h"
#include "arena/results_file.h"
#include "arena/sandbox_access.h"
#include "glimmo/arena_players.h"
#include "glimmo/arena_report_printing.h"
#include "glimmo/arena_serving.h"
#include "glimmo/commands.h"
#include "glimmo/exit_status.h"
#include "glimmo/judge_program.h"
#include "process/blocked_signals.h"
#include "process/wait.h"
#include "sandbox/per_game_sandbox.h"

namespace glimmo::cli {

namespace fs = std::filesystem;

int runArenaCommand(const ArenaSettings& settings,
                    const std::vector<arena::RosterPlayer>& rosterPlayers) {
    arena::ArenaPlan plan = planOf(settings, rosterPlayers);
    if (settings.sandbox) {
        // By the games' places, before any of them is read.
        arena::refuseGamesShownToEveryPlayer(plan.games);
    }
    arena::checkGameFiles(plan.games);
    arena::ArenaOptions options;
    options.directory = settings.out;
    options.judge = findJudge(settings.judge);
    options.jobs = settings.jobs > 0 ? settings.jobs : usableCores();
    options.quiet = settings.quiet;
    options.terminal = isatty(STDERR_FILENO) == 1;
    // Stops are waited for from here on: one that comes while a player is
    // built or tried ends that at once, and one that comes before the first
    // game is the run's to take.
    const process::BlockedSignals stops{SIGINT, SIGTERM, SIGHUP};
    arena::RunSetting setting = runSettingOf(settings);
    // Points into `stops`, which must outlive each use of the setting. It is set before the two
    // lambdas below copy the setting, so their copies carry it as well.
    setting.stops = &stops.set();
    const auto paths = playersPaths(settings, plan, setting);
    options.judgeWrapper = [paths, setting, out = settings.out](const arena::Player& player) {
        // A player without an entry gets an empty list. Without --sandbox that is the case for
        // every player, as playersPaths then returns an empty map.
        const auto found = paths.find(player.name);
        return arena::gameWrapper(
            player, setting,
            arena::gamePaths(
                player, found == paths.end() ? std::vector<std::string>{} : found->second, out),
            out);
    };
    options.playerCommand = [setting](const arena::Player& player) {
        return arena::commandRun(player, setting);
    };
    options.auditGames = settings.sandbox || settings.audit;
    options.keepOutput = settings.keepOutput;
    options.turnClient = (thisProgram().parent_path() / sandbox::kClientProgram).string();
    if (settings.judgeTimeoutSeconds) {
        options.judgeBound = std::chrono::seconds(*settings.judgeTimeoutSeconds);
    }
    options.retryErrors = settings.retryErrors;
    // Reads `options`, so it has to come after they are set above and before the directory is
    // prepared from the plan.
    plan.settings = arena::keptSettingsOf(options, plan.moves, settings.sandbox, settings.limits);
    const arena::ArenaPlan resumed =
        arena::prepareArenaDirectory(plan, settings.out, {settings.rerun});
    std::signal(SIGPIPE, SIG_IGN);
    const auto served =
        settings.serve ? serveArena({settings.out}, *settings.serve, false) : nullptr;
    const PreparedPlayers prepared =
        preparePlayers(settings, resumed, rosterPlayers, setting, paths);
    arena::ArenaOutcome outcome;
    outcome.stopSignal = prepared.stopSignal;
    if (outcome.stopSignal == 0) {
        options.notRunnable = prepared.notRunnable;
        outcome = arena::runArena(resumed, options, std::cerr);
    } else if (const fs::path results = fs::path(settings.out) / arena::kResultsFile;
               !fs::exists(results)) {
        // A stop during the preparation skips runArena. In a new directory this temporary creates
        // the results file before printReport loads the directory; a file already there is kept.
        arena::ResultsFile(results.string(), [](const arena::GameResult&) {});  // its header
    }
    const bool auditFailed = printReport({settings.out}, "table", settings.audit, "",
                                         arena_page::kEmbeddedReplayLimit, outcome.sequentialTest);
    if (const auto page = arenaPagePath(settings, plan)) {
        printReport({settings.out}, "html", false, *page);
    }
    // Comes after the table and the page, and outranks a failed audit: SIGINT, signal 2, gives
    // kSignalStatusBase + 2. Returning here also spares the user a second Ctrl-C, which the served
    // page would wait for.
    if (outcome.stopSignal != 0) {
        return process::kSignalStatusBase + outcome.stopSignal;
    }
    if (served) {
        // The page shows the arena's end, and is served until Ctrl-C.
        served->arenaEnded();
        std::cout << "The arena has ended; its page is served until Ctrl-C." << std::endl;
        stops.next(nullptr);
    }
    return auditFailed ? kCheckFailed : kSucceeded;
}

}  // namespace glimmo::cli
