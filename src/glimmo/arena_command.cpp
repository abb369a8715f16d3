// glimmo arena: every player on every game, many games at once; and
// glimmo arena report: the table of one arena directory or of its shards.

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sched.h>

#include <CLI/CLI.hpp>

#include "arena/arena_audit.h"
#include "arena/arena_error.h"
#include "arena/arena_plan.h"
#include "arena/arena_report.h"
#include "arena/arena_run.h"
#include "arena/error_list.h"
#include "arena/game_check.h"
#include "arena/player_command.h"
#include "arena/player_preparation.h"
#include "arena/results_file.h"
#include "arena/roster.h"
#include "arena/sandbox_access.h"
#include "arena/sequential_pairs.h"
#include "arena/sequential_report.h"
#include "arena_page/arena_page.h"
#include "glimmo/command_line.h"
#include "glimmo/commands.h"
#include "glimmo/file_problem.h"
#include "process/blocked_signals.h"
#include "process/wait.h"
#include "replay/replay.h"
#include "sandbox/sandbox_limits.h"
#include "sandbox/shell_quote.h"

namespace glimmo::cli {

namespace fs = std::filesystem;

namespace {

constexpr int kAuditFailed = 1;
constexpr int kBadUsage = 2;

struct ArenaSettings {
    std::string roster;  // a roster file; empty: none
    std::vector<std::string> games;
    std::vector<std::string> players;
    std::int32_t moves = 1000;
    int jobs = 0;
    std::string out = "arena-out";
    std::string judge;
    std::string shard = "0/1";
    std::optional<int> judgeTimeoutSeconds;
    std::vector<std::string> grants;
    std::vector<std::string> passedVariables;
    bool quiet = false;
    bool audit = false;
    bool sandbox = false;
    sandbox::SandboxLimits limits;
    std::string html;  // where the page goes (default: DIR/index.html, none under --shard)
    bool noHtml = false;
    std::string untilSettled;  // "D0,D1"; empty: every game is played
    double alpha = arena::kDefaultErrorRate;
    double beta = arena::kDefaultErrorRate;
    std::vector<std::string> rerun;  // players whose games are all played again
    bool retryErrors = false;
};

struct ReportSettings {
    std::vector<std::string> directories;
    std::string format = "table";
    std::string output;  // with --format html
    std::size_t replayLimit = arena_page::kEmbeddedReplayLimit;
    bool audit = false;
    bool errors = false;  // list the games that ended in an error instead
};

// The page's name in an arena directory when none is given.
constexpr const char* kPageName = "index.html";

// The cores this process may run on (under Slurm: the ones allotted).
int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return CPU_COUNT(&set);
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

bool isExecutable(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

// --judge, else glimmo_judge beside this program, else on PATH; absolute.
std::string findJudge(const std::string& given) {
    if (!given.empty()) {
        if (!isExecutable(given)) {
            throw arena::ArenaError("--judge is not an executable program: " + given);
        }
        return fs::absolute(given).lexically_normal().string();
    }
    const fs::path beside = thisProgram().parent_path() / "glimmo_judge";
    if (!thisProgram().empty() && isExecutable(beside)) {
        return beside.string();
    }
    const char* path = std::getenv("PATH");
    std::istringstream directories(path ? path : "");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        const fs::path candidate = fs::path(directory.empty() ? "." : directory) / "glimmo_judge";
        if (isExecutable(candidate)) {
            return fs::absolute(candidate).lexically_normal().string();
        }
    }
    throw arena::ArenaError(
        "glimmo_judge is neither beside glimmo nor on PATH; name it with --judge");
}

arena::ArenaPlan planOf(const ArenaSettings& settings,
                        const std::vector<arena::RosterPlayer>& rosterPlayers) {
    std::vector<arena::Player> players;
    for (const auto& entry : rosterPlayers) {
        players.push_back(entry.player);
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
    arena::grantPaths(players, grants, fs::current_path().string());
    std::optional<arena::SequentialTestSettings> sequential;
    if (!settings.untilSettled.empty()) {
        sequential =
            arena::parseSequentialTest(settings.untilSettled, settings.alpha, settings.beta);
    }
    return arena::makePlan(arena::collectGames(settings.games), std::move(players), settings.moves,
                           arena::parseShard(settings.shard), sequential);
}

// Below the table: where the messages of the games that ended in an error are.
void pointAtErrorList(const arena::ArenaResults& loaded,
                      const std::vector<std::string>& directories) {
    const std::size_t errors = arena::errorCount(loaded);
    if (errors == 0) {
        return;
    }
    std::string command = "glimmo arena report";
    for (const auto& directory : directories) {
        command += " " + sandbox::shellWord(directory);
    }
    std::cout << errors << (errors == 1 ? " game" : " games")
              << " ended in an error; their messages: " << command << " --errors" << std::endl;
}

// The games that ended in an error, with their messages and the judge's
// standard error.
void printErrorList(const std::vector<std::string>& directories) {
    arena::writeErrorList(arena::loadArenaResults(directories, true), std::cout);
}

// The report of arena directories: the table (or csv, json) on standard
// output, or the page, whose path is printed. Returns whether any game failed
// an audit.
// `shownTest`, when given, is the sequential test shown in place of the one of
// the directories' results.
bool printReport(const std::vector<std::string>& directories, const std::string& format, bool audit,
                 const std::string& pagePath,
                 std::size_t replayLimit = arena_page::kEmbeddedReplayLimit,
                 const std::optional<arena::SequentialTest>& shownTest = std::nullopt) {
    const bool page = format == "html";
    const auto loaded = arena::loadArenaResults(directories, audit || page);
    const auto test = shownTest ? shownTest : arena::sequentialTestOf(loaded);
    const auto testPlayers = [&loaded] {
        return arena::SequentialPlayers{loaded.plan->players[0].name, loaded.plan->players[1].name};
    };
    std::optional<std::map<std::string, std::size_t>> auditFailures;
    if (audit) {
        auditFailures = arena::auditResults(loaded, std::cerr);
    }
    const auto standings = arena::rankPlayers(loaded.players, auditFailures);
    if (page) {
        const auto comparisons = arena::comparePlayers(loaded.players);
        std::string title = "Arena";
        for (const auto& directory : directories) {
            title += " " + directory;
        }
        arena_page::writeArenaPage({loaded, standings, comparisons, title, replayLimit}, pagePath);
        std::cout << pagePath << std::endl;
    } else if (format == "json") {
        const auto comparisons = arena::comparePlayers(loaded.players);
        if (test) {
            arena::writeJsonReportWithTest(standings, comparisons, *test, testPlayers(), std::cout);
        } else {
            arena::writeReport(standings, arena::ReportFormat::Json, std::cout, comparisons);
        }
    } else if (format == "csv") {
        arena::writeReport(standings, arena::ReportFormat::Csv, std::cout);
    } else {
        arena::writeReport(standings, arena::ReportFormat::Table, std::cout);
        if (test) {
            arena::writeSequentialTest(*test, testPlayers(), std::cout);
        }
        pointAtErrorList(loaded, directories);
    }
    // A settled test leaves the rest of the games unplayed by design.
    if (const std::size_t missing = arena::missingGames(loaded);
        missing > 0 && !(test && test->settled())) {
        std::cerr << "glimmo arena: " << missing << " of the arena's games have no result yet"
                  << std::endl;
    }
    return arena::anyAuditFailed(standings);
}

// Where the arena writes its page: --html, else DIR/index.html unless it plays
// one shard of several (the report of the merged shards makes the page then).
std::optional<std::string> arenaPagePath(const ArenaSettings& settings,
                                         const arena::ArenaPlan& plan) {
    if (settings.noHtml) {
        return std::nullopt;
    }
    if (!settings.html.empty()) {
        return settings.html;
    }
    if (plan.shard.count > 1) {
        return std::nullopt;
    }
    return (fs::path(settings.out) / kPageName).string();
}

// What each player's sandbox allows it to read: the files its command names
// and its grants, none of which may give it a game or the arena's directory.
// Without --sandbox, nothing.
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
            if (std::getenv(name.c_str()) == nullptr) {
                throw arena::ArenaError("--env " + name + ": no such variable is set");
            }
        }
    }
    return allowed;
}

// Each line of `text` on a line of its own below a message, indented.
std::string indented(const std::string& text) {
    std::string shown;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        shown += "\n    " + line;
    }
    return shown;
}

arena::RunSetting runSettingOf(const ArenaSettings& settings) {
    arena::RunSetting setting;
    setting.glimmo = thisProgram().string();
    setting.sandboxGames = settings.sandbox;
    setting.limits = settings.limits;
    const char* path = std::getenv("PATH");
    setting.hostPath = path ? path : "";
    setting.workingDirectory = fs::current_path().string();
    return setting;
}

// Each player's build, then a probe of its command, before the first game. A
// player of the command line that cannot be run refuses the arena: that is the
// organiser's own typing. One of the roster is reported, and its games are
// written as not runnable, so that the others play on.
struct PreparedPlayers {
    std::map<std::string, std::string> notRunnable;  // player: why
    int stopSignal = 0;  // a stop that came before every player was ready
};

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
        const auto seconds = [](std::chrono::milliseconds ms) {
            std::ostringstream text;
            text << std::fixed << std::setprecision(1) << static_cast<double>(ms.count()) / 1000;
            return text.str();
        };
        std::cerr << "glimmo arena: " << plan.players.size()
                  << (plan.players.size() == 1 ? " player" : " players")
                  << " tried on the first board in " << seconds(tries) << " s"
                  << (builds.count() > 0 ? ", built in " + seconds(builds) + " s" : "")
                  << std::endl;
    }
    return prepared;
}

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
    setting.stops = &stops.set();
    const auto paths = playersPaths(settings, plan, setting);
    options.judgeWrapper = [paths, setting, out = settings.out](const arena::Player& player) {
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
    if (settings.judgeTimeoutSeconds) {
        options.judgeBound = std::chrono::seconds(*settings.judgeTimeoutSeconds);
    }
    options.retryErrors = settings.retryErrors;
    plan.settings = arena::keptSettingsOf(options, plan.moves, settings.sandbox, settings.limits);
    const arena::ArenaPlan resumed =
        arena::prepareArenaDirectory(plan, settings.out, {settings.rerun});
    std::signal(SIGPIPE, SIG_IGN);
    const PreparedPlayers prepared =
        preparePlayers(settings, resumed, rosterPlayers, setting, paths);
    arena::ArenaOutcome outcome;
    outcome.stopSignal = prepared.stopSignal;
    if (outcome.stopSignal == 0) {
        options.notRunnable = prepared.notRunnable;
        outcome = arena::runArena(resumed, options, std::cerr);
    } else if (const fs::path results = fs::path(settings.out) / arena::kResultsFile;
               !fs::exists(results)) {
        arena::ResultsFile(results.string(), [](const arena::GameResult&) {});  // its header
    }
    const bool auditFailed = printReport({settings.out}, "table", settings.audit, "",
                                         arena_page::kEmbeddedReplayLimit, outcome.sequentialTest);
    if (const auto page = arenaPagePath(settings, plan)) {
        printReport({settings.out}, "html", false, *page);
    }
    if (outcome.stopSignal != 0) {
        return process::kSignalStatusBase + outcome.stopSignal;
    }
    return auditFailed ? kAuditFailed : 0;
}

// The roster's settings, where the command line did not give them.
void applyRoster(const arena::RosterSettings& roster, const CLI::App& command,
                 ArenaSettings& settings) {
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
    for (const sandbox::LimitOption& limit : sandbox::kLimitOptions) {
        const auto given = roster.limits.find(std::string(limit.name));
        if (given != roster.limits.end() && command.count(limit.option()) == 0) {
            settings.limits.*limit.field = given->second;
        }
    }
    if (roster.judgeTimeoutSeconds && command.count("--judge-timeout") == 0) {
        settings.judgeTimeoutSeconds = roster.judgeTimeoutSeconds;
    }
    if (command.count("--env") == 0) {
        settings.passedVariables = roster.passedVariables;
    }
}

// Runs `work`, turning a problem with the input into one line and status 2.
template <typename Work>
int reportingProblems(const char* command, Work work) {
    try {
        return work();
    } catch (const arena::ArenaError& error) {
        std::cerr << command << ": " << error.what() << std::endl;
    } catch (const fs::filesystem_error& error) {
        std::cerr << command << ": " << fileProblem(error) << std::endl;
    } catch (const replay::ReplayInputError& error) {
        std::cerr << command << ": " << error.what() << std::endl;
    }
    return kBadUsage;
}

}  // namespace

void addArenaCommand(CLI::App& glimmo, int& status) {
    auto settings = std::make_shared<ArenaSettings>();
    auto report = std::make_shared<ReportSettings>();
    auto* command = glimmo.add_subcommand(
        "arena", "Play every player on every game with glimmo_judge, many games at once");
    command
        ->add_option("--roster", settings->roster,
                     "A TOML file of the players (name, command, allow, env, build, "
                     "build-time-limit, source) and of the arena's settings, which the command "
                     "line overrides")
        ->type_name("FILE");
    command
        ->add_option("--games", settings->games,
                     "Game files, or directories whose *.txt files are taken")
        ->type_name("PATH...")
        ->expected(1, -1);
    command
        ->add_option("--player", settings->players,
                     "A player's name and its command for the judge; give one --player for "
                     "each player")
        ->type_name("NAME=COMMAND")
        ->check(checkedBy(arena::parsePlayer))
        ->expected(1, -1);
    command->add_option("--moves", settings->moves, "The moves of each game")
        ->type_name("N")
        ->capture_default_str()
        ->check(wholeNumber(0, std::numeric_limits<std::int32_t>::max()));
    const auto positive = wholeNumber(1, std::numeric_limits<int>::max());
    command
        ->add_option("-j,--jobs", settings->jobs,
                     "The games played at once (default: the cores this process may use)")
        ->type_name("N")
        ->check(positive);
    command->add_option("--out", settings->out, "The arena's directory")
        ->type_name("DIR")
        ->capture_default_str();
    command
        ->add_option("--judge", settings->judge,
                     "The glimmo_judge to run (default: the one beside glimmo, else on PATH)")
        ->type_name("PATH");
    command
        ->add_option("--shard", settings->shard,
                     "Play only the pairs of game and player whose position modulo N is K")
        ->type_name("K/N")
        ->check(checkedBy(arena::parseShard))
        ->capture_default_str();
    command->add_flag("--quiet", settings->quiet, "Print no progress line");
    command
        ->add_option(
            "--judge-timeout", settings->judgeTimeoutSeconds,
            "How long, in seconds, a judge may run before it is killed and its game written as "
            "an error (default: moves x 6 s + 60 s)")
        ->type_name("S")
        ->check(positive);
    command->add_flag("--audit", settings->audit,
                      "Audit every game's record before its result is written, and again in "
                      "the table (exit status 1 when one fails)");
    auto* sandbox =
        command->add_flag("--sandbox", settings->sandbox, "Run every player in glimmo sandbox");
    addLimitOptions(*command, settings->limits, "With --sandbox: ", sandbox);
    command
        ->add_option("--env", settings->passedVariables,
                     "With --sandbox: pass the variable NAME of this environment on to every "
                     "player, whose environment is otherwise fresh")
        ->type_name("NAME")
        ->check(variableName())
        ->allow_extra_args(false)
        ->needs(sandbox);
    command
        ->add_option("--allow", settings->grants, "With --sandbox: player NAME may also read PATH")
        ->type_name("NAME=PATH")
        ->check(checkedBy(arena::parseGrant))
        ->allow_extra_args(false)
        ->needs(sandbox);
    auto* untilSettled =
        command
            ->add_option("--until-settled", settings->untilSettled,
                         "With two players, baseline A then B: play the games in order until a "
                         "sequential test of the mean points of B - A settles H0 (at most D0) "
                         "against H1 (at least D1)")
            ->type_name("D0,D1")
            ->check(checkedBy([](const std::string& text) {
                return arena::parseSequentialTest(text, arena::kDefaultErrorRate,
                                                  arena::kDefaultErrorRate);
            }));
    command
        ->add_option("--rerun", settings->rerun,
                     "Resuming: play all the games of player NAME again, with its command and "
                     "settings as given now; give one --rerun for each such player")
        ->type_name("NAME")
        ->allow_extra_args(false);
    command->add_flag("--retry-errors", settings->retryErrors,
                      "Resuming: play again the games that ended in the arena's own errors "
                      "(judge stopped or lost, bad record, failed audit, player not runnable)");
    const auto errorRate = CLI::Validator(
        [](std::string& text) -> std::string {
            double rate = 0;
            const char* end = text.data() + text.size();
            const auto [stop, error] = std::from_chars(text.data(), end, rate);
            if (error == std::errc() && stop == end && arena::isErrorRate(rate)) {
                return {};
            }
            return notAllowed(text, "give a rate above 0 and below 0.5");
        },
        "");
    command
        ->add_option("--alpha", settings->alpha,
                     "With --until-settled: the chance of \"better\" when H0 holds")
        ->type_name("RATE")
        ->capture_default_str()
        ->check(errorRate)
        ->needs(untilSettled);
    command
        ->add_option("--beta", settings->beta,
                     "With --until-settled: the chance of \"not better\" when H1 holds")
        ->type_name("RATE")
        ->capture_default_str()
        ->check(errorRate)
        ->needs(untilSettled);
    auto* html = command
                     ->add_option("--html", settings->html,
                                  "Write the arena's page to FILE at its end (default: "
                                  "DIR/index.html; none under --shard)")
                     ->type_name("FILE");
    command->add_flag("--no-html", settings->noHtml, "Write no page")->excludes(html);

    auto* reportCommand = command->add_subcommand(
        "report", "Print the table of arena directories (the shards of one arena are merged)");
    reportCommand->add_option("DIR", report->directories, "The arena directories")->required();
    reportCommand
        ->add_option("--format", report->format,
                     "Print the table as text (table), csv or json on standard output, or "
                     "write the arena's page (html)")
        ->type_name("table|csv|json|html")
        ->check(oneOf({"table", "csv", "json", "html"}))
        ->capture_default_str();
    reportCommand
        ->add_option("-o,--output", report->output,
                     "With --format html: the page's file (default: DIR/index.html for one DIR)")
        ->type_name("FILE");
    reportCommand
        ->add_option("--replay-limit", report->replayLimit,
                     "With --format html: the bytes of replay data past which the page names "
                     "each game's glimmo replay command instead of holding it")
        ->type_name("BYTES")
        ->check(wholeNumber(std::size_t{0}, std::numeric_limits<std::size_t>::max()))
        ->capture_default_str();
    reportCommand->add_flag("--audit", report->audit,
                            "Audit every game's record and count the failures in the table");
    reportCommand->add_flag("--errors", report->errors,
                            "List the games that ended in an error, each with the judge's "
                            "message and where its standard error is kept");
    reportCommand->callback([report, &status] {
        if (report->errors) {
            status = reportingProblems("glimmo arena report", [&] {
                printErrorList(report->directories);
                return 0;
            });
            return;
        }
        std::string pagePath = report->output;
        if (report->format != "html" && !pagePath.empty()) {
            throw CLI::ValidationError(
                "-o/--output", notAllowed(pagePath, "a page's file is for --format html alone"));
        }
        if (report->format == "html" && pagePath.empty()) {
            if (report->directories.size() != 1) {
                throw CLI::ValidationError(
                    "-o/--output is missing: name the page's file, as there are several DIRs");
            }
            pagePath = (fs::path(report->directories.front()) / kPageName).string();
        }
        status = reportingProblems("glimmo arena report", [&] {
            const bool auditFailed = printReport(report->directories, report->format, report->audit,
                                                 pagePath, report->replayLimit);
            return report->audit && auditFailed ? kAuditFailed : 0;
        });
    });

    command->callback([command, reportCommand, settings, &status] {
        if (reportCommand->parsed()) {
            return;
        }
        if (settings->roster.empty()) {
            for (const char* needed : {"--games", "--player"}) {
                if (command->count(needed) == 0) {
                    throw CLI::RequiredError(needed);
                }
            }
        }
        status = reportingProblems("glimmo arena", [&] {
            std::vector<arena::RosterPlayer> rosterPlayers;
            if (!settings->roster.empty()) {
                arena::Roster roster = arena::readRoster(settings->roster);
                applyRoster(roster.settings, *command, *settings);
                rosterPlayers = std::move(roster.players);
            }
            return runArenaCommand(*settings, rosterPlayers);
        });
    });
}

}  // namespace glimmo::cli
