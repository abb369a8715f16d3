/*
 * Checks finished games by feeding each stored record to audit::auditStreams together with the
 * game's file, found by name in the plan, and a summary rebuilt from the results row. A record
 * that comes out clean must then also agree with the row's longest run. The first difference found
 * is written to the problems stream and counted against the player.
 */
#include "arena/arena_audit.h"

#include "arena/judge_summary.h"

#include <filesystem>
#include <sstream>

#include "arena/arena_error.h"
#include "arena/arena_paths.h"
#include "arena/run_file.h"
#include "audit/audit.h"
#include "files/file_names.h"
#include "texts/judge_texts.h"

namespace glimmo::arena {

namespace fs = std::filesystem;

namespace {

// The judge's closing summary as it printed it, from the result's fields.
std::string summaryOf(const GameResult& result) {
    return result.message + "\n" + std::string(texts::kMovesPlayedPrefix) +
           std::to_string(result.moves) + "\n" + std::string(texts::kPointsTotalPrefix) +
           std::to_string(result.points) + "\n";
}

}  // namespace

std::map<std::string, std::size_t> auditResults(const ArenaResults& loaded,
                                                std::ostream& problems) {
    if (!loaded.plan) {
        throw ArenaError(std::string("--audit needs the ") + kPlanFile +
                         " of every directory (the games' files)");
    }
    std::map<std::string, std::string> gamePaths;
    for (const auto& game : loaded.plan->games) {
        gamePaths[game.name] = game.path;
    }
    std::map<std::string, std::size_t> failures;
    // resultDirectory is read at the same index as results, so the two must stay parallel.
    for (std::size_t i = 0; i < loaded.results.size(); ++i) {
        const GameResult& result = loaded.results[i];
        if (result.kind == record::GameEnd::NotRunnable) {
            continue;  // never played: it has no record
        }
        const fs::path runDirectory =
            gameRunDirectory(loaded.resultDirectory[i], result.player, result.game);
        // The record is read once, and the same bytes serve the audit and the longest-run check.
        // Without bytes the stream is empty and unused, and the read's problem becomes the text of
        // an Unreadable verdict.
        const RunFileRead record = readRunFile(runDirectory.string(), kRecordName, kRecordLimit);
        std::istringstream recordStream(record.bytes.value_or(""));
        std::istringstream summary(summaryOf(result));
        // A result without an end message is audited on its record alone: the null pointer stands
        // for no summary.
        const bool hasSummary = !result.message.empty();
        const auto verdict =
            record.bytes
                ? audit::auditStreams(gamePaths[result.game], (runDirectory / kRecordName).string(),
                                      recordStream, "summary", hasSummary ? &summary : nullptr)
                : audit::AuditVerdict{audit::AuditVerdict::Status::Unreadable, record.problem};
        std::string difference;
        // Only a Clean verdict reaches the second check, and it implies that the bytes exist, so
        // they are dereferenced there without another test.
        if (verdict.status != audit::AuditVerdict::Status::Clean) {
            difference = verdict.text;
        } else if (const std::int64_t longest = longestRunMs(*record.bytes, result.message);
                   longest != result.maxRunMs) {
            // The longest run is not in the summary: only the record and a
            // time-limit message tell it, so results.csv must agree with them.
            difference = "max_run_ms is " + std::to_string(result.maxRunMs) +
                         ", the record and the end message tell " + std::to_string(longest);
        }
        if (!difference.empty()) {
            ++failures[result.player];
            problems << "audit: " << result.player << "/" << result.game << ": " << difference
                     << '\n';
        }
    }
    return failures;
}

}  // namespace glimmo::arena
