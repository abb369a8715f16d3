// glimmo arena: every player on every game, many games at once; and
// glimmo arena report: the table of one arena directory or of its shards.

#include <charconv>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "arena/arena_error.h"
#include "arena/arena_plan.h"
#include "arena/arena_results.h"
#include "arena/sandbox_access.h"
#include "arena/sequential_test.h"
#include "arena_page/arena_page.h"
#include "glimmo/arena_play.h"
#include "glimmo/arena_players.h"
#include "glimmo/arena_report_printing.h"
#include "glimmo/arena_serving.h"
#include "glimmo/arena_settings.h"
#include "glimmo/command_line.h"
#include "glimmo/commands.h"
#include "glimmo/exit_status.h"
#include "glimmo/file_problem.h"
#include "process/blocked_signals.h"
#include "replay/replay.h"
#include "sandbox/turn_output_limits.h"

namespace glimmo::cli {

namespace fs = std::filesystem;

namespace {

// What glimmo arena report was given, filled while CLI11 parses and read in its callback. There
// serve comes before errors, and errors before format; an empty output means that no file was
// named.
struct ReportSettings {
    std::vector<std::string> directories;
    std::string format = "table";
    std::string output;  // with --format html
    std::size_t replayLimit = arena_page::kEmbeddedReplayLimit;
    bool audit = false;
    bool errors = false;               // list the games that ended in an error instead
    std::optional<std::string> serve;  // [HOST:]PORT: serve the page instead
};

// Runs `work`, turning a problem with the input into one line and status 2.
template <typename Work>
int reportingProblems(const char* command, Work work) {
    // The callbacks share this so that the value returned by `work` becomes the exit status, and
    // the three kinds of exception below become kUnusable after a message on standard error. An
    // exception of another type passes through to the caller.
    try {
        return work();
    } catch (const arena::ArenaError& error) {
        std::cerr << command << ": " << error.what() << std::endl;
    } catch (const fs::filesystem_error& error) {
        std::cerr << command << ": " << fileProblem(error) << std::endl;
    } catch (const replay::ReplayInputError& error) {
        std::cerr << command << ": " << error.what() << std::endl;
    }
    return kUnusable;
}

}  // namespace

// Declares the options and leaves the work to two callbacks, which CLI11 runs once the command
// line has been parsed. They store the exit status through `status`, which must therefore outlive
// the parsing; it keeps its old value when a callback throws.
void addArenaCommand(CLI::App& glimmo, int& status) {
    // CLI11 writes the options into these objects by reference, after this function has returned.
    // The callbacks hold the shared pointers, so the objects live as long as the commands do.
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
    // The definition is checked here but kept as text; planOf parses it again into a player. A
    // wrong one is thus refused while parsing, before a roster or a game is read.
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
    // Shared by --jobs and --judge-timeout. Zero is refused for both, as runArenaCommand takes a
    // job count of zero to mean the usable cores.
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
    // With 1/3 the positions 1, 4, 7 and so on are played, so the runs 0/3, 1/3 and 2/3 together
    // cover each pair once.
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
    command->add_flag("--keep-output", settings->keepOutput,
                      "Keep the start of each turn's standard output and error of the player (" +
                          std::to_string(GLIMMO_TURN_OUTPUT_LIMIT) + " bytes of each, " +
                          std::to_string(GLIMMO_GAME_OUTPUT_LIMIT / 1024) +
                          " KiB a game) in DIR/judge/PLAYER/GAME/, shown at its turn on the page");
    // Kept for the options below that need it. CLI11 checks needs() while parsing, before the
    // roster is read, so for them --sandbox itself must be on the command line.
    auto* sandbox =
        command->add_flag("--sandbox", settings->sandbox, "Run every player in glimmo sandbox");
    addLimitOptions(*command, settings->limits, "With --sandbox: ", sandbox);
    // With allow_extra_args(false) each --env takes one name, and more names take more --env. A
    // vector option would otherwise go on taking the words after its first value.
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
                // The default rates are used here because --alpha and --beta may come later on the
                // command line. This pass checks the form of D0,D1, and planOf parses the text
                // again with the rates given.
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
            // from_chars stops at the first character it cannot use, so the comparison with `end`
            // refuses 0.05x, of which 0.05 alone was read. Empty text fails with an error code.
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
    addServeOption(*command, settings->serve,
                   "Serve the arena's page over HTTP while it runs, and after it until Ctrl-C, "
                   "on this machine alone (HOST: 127.0.0.1, another of 127.0.0.0/8 or [::1]; "
                   "PORT 0: a free one); its address, with the page's token, is printed");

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
    // The exclusions are set when an option came back. They look the others up by name, and CLI11
    // throws for an unknown name, so this block has to follow their declarations. Defaults do not
    // count as given: --format stays at table without colliding with --serve.
    if (auto* serve = addServeOption(
            *reportCommand, report->serve,
            "Serve the page of the directories over HTTP until Ctrl-C, following the results "
            "that an arena elsewhere writes into them (HOST and PORT as for glimmo arena "
            "--serve)")) {
        for (const char* other :
             {"--format", "--output", "--errors", "--audit", "--replay-limit"}) {
            serve->excludes(other);
        }
    }
    reportCommand->callback([report, &status] {
        if (report->serve) {
            status = reportingProblems("glimmo arena report", [&] {
                // Directories that are not an arena's are refused before serving.
                arena::loadArenaResults(report->directories);
                // The signals are blocked before serving starts, so that threads started by
                // serveArena inherit the mask and a Ctrl-C during the start stays pending until
                // next() takes it.
                const process::BlockedSignals stops{SIGINT, SIGTERM, SIGHUP};
                // A browser that closes its connection early would otherwise end the process by
                // SIGPIPE; with the signal ignored, the write fails with EPIPE.
                std::signal(SIGPIPE, SIG_IGN);
                // Held by name until the lambda returns, since a discarded result would be
                // destroyed at once, before the wait below. Being declared later, it is destroyed
                // before `stops`.
                const auto served = serveArena(report->directories, *report->serve, true);
                // Waits for one of the three signals. Which one came is not looked at: a stop is
                // the normal end here and gives kSucceeded.
                stops.next(nullptr);
                return kSucceeded;
            });
            return;
        }
        if (report->errors) {
            status = reportingProblems("glimmo arena report", [&] {
                printErrorList(report->directories);
                return kSucceeded;
            });
            return;
        }
        std::string pagePath = report->output;
        // Thrown outside reportingProblems, so that this check and the next reach the caller of
        // CLI11's parser as errors of usage and leave `status` alone.
        if (report->format != "html" && !pagePath.empty()) {
            throw CLI::ValidationError(
                "-o/--output", notAllowed(pagePath, "a page's file is for --format html alone"));
        }
        // One directory gives the page a natural place: `report a --format html` writes into a.
        // With both a and b there is no such choice, and -o is demanded.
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
            // Without --audit the status is kSucceeded whatever printReport returns.
            return report->audit && auditFailed ? kCheckFailed : kSucceeded;
        });
    });

    command->callback([command, reportCommand, settings, &status] {
        // CLI11 runs a parent's callback even when its subcommand was given. Without this return,
        // glimmo arena report would go on to ask for games and players, or start an arena.
        if (reportCommand->parsed()) {
            return;
        }
        // A roster can supply both, so neither option is marked as required. Without a roster each
        // must be given, and --games is the one named when both are missing.
        if (settings->roster.empty()) {
            for (const char* needed : {"--games", "--player"}) {
                if (command->count(needed) == 0) {
                    throw CLI::RequiredError(needed);
                }
            }
        }
        status = reportingProblems("glimmo arena", [&] {
            // Stays empty without a roster. The players of --player are kept apart in the
            // settings, and planOf joins the two lists.
            std::vector<arena::RosterPlayer> rosterPlayers;
            if (!settings->roster.empty()) {
                arena::Roster roster = arena::readRoster(settings->roster);
                // Has to precede the run, and needs `command` because its counts tell a value
                // typed on the command line from a default, which the roster may replace.
                applyRoster(roster.settings, *command, *settings);
                rosterPlayers = std::move(roster.players);
            }
            return runArenaCommand(*settings, rosterPlayers);
        });
    });
}

}  // namespace glimmo::cli
