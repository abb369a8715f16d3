/*
 * Prints what arena directories hold, loading them afresh at each call, so that it serves a
 * finished run, a stopped one and the report command alike. printReport loads the results, audits
 * them if asked, ranks the players and writes one format. The table, csv, json and the page's path
 * go to standard output; the audit's messages and the count of missing games go to standard error,
 * which keeps csv and json readable by programs.
 */
#include "glimmo/arena_report_printing.h"

#include <filesystem>
#include <iostream>
#include <map>

#include "arena/arena_audit.h"
#include "arena/arena_report.h"
#include "arena/error_list.h"
#include "arena/sequential_pairs.h"
#include "arena/sequential_report.h"

namespace glimmo::cli {

namespace fs = std::filesystem;

namespace {

// Below the table: where the messages of the games that ended in an error are.
void pointAtErrorList(const arena::ArenaResults& loaded,
                      const std::vector<std::string>& directories) {
    const std::size_t errors = arena::errorCount(loaded);
    if (errors == 0) {
        return;
    }
    std::cout << errors << (errors == 1 ? " game" : " games")
              << " ended in an error; their messages: " << arena::errorListCommand(directories)
              << std::endl;
}

}  // namespace

void printErrorList(const std::vector<std::string>& directories) {
    arena::writeErrorList(arena::loadArenaResults(directories, true), std::cout);
}

bool printReport(const std::vector<std::string>& directories, const std::string& format, bool audit,
                 const std::string& pagePath, std::size_t replayLimit,
                 const std::optional<arena::SequentialTest>& shownTest) {
    const bool page = format == "html";
    // loadPageResults is used for a page without an audit; an audited page goes through
    // loadArenaResults, which takes the audit flag.
    const auto loaded = page && !audit ? arena_page::loadPageResults(directories)
                                       : arena::loadArenaResults(directories, audit);
    // A test handed over by the caller, such as the one from runArena, is shown as it is;
    // otherwise it is worked out from the loaded results.
    const auto test = shownTest ? shownTest : arena::sequentialTestOf(loaded);
    // A lambda, so that the first two players are indexed when there is a test to name them for;
    // an arena of one player has no second.
    const auto testPlayers = [&loaded] {
        return arena::SequentialPlayers{loaded.plan->players[0].name, loaded.plan->players[1].name};
    };
    // Left empty without an audit, so that "not audited" can be told from an audit without
    // failures.
    std::optional<std::map<std::string, std::size_t>> auditFailures;
    if (audit) {
        auditFailures = arena::auditResults(loaded, std::cerr);
    }
    const auto standings = arena::rankPlayers(loaded.players, auditFailures);
    if (page) {
        const auto comparisons = arena::comparePlayers(loaded.players);
        arena_page::writeArenaPage(
            {loaded, standings, comparisons, arena_page::arenaTitle(directories), replayLimit},
            pagePath);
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

std::optional<std::string> arenaPagePath(const ArenaSettings& settings,
                                         const arena::ArenaPlan& plan) {
    // The order decides: --no-html first, then a named file, which is written even for a shard,
    // then nothing for one shard of several, which plays a part of the games, and last the default
    // inside the directory.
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

}  // namespace glimmo::cli
