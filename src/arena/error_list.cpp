/*
 * Reports the games that ended in an error: how many, which ones with their message and the
 * judge's stderr path, and a shell command for the list. The count comes from the players'
 * standings, the list from the single results; both pick errors with record::isError.
 */
#include "arena/error_list.h"

#include <string>

#include "arena/arena_paths.h"
#include "arena/judge_summary.h"
#include "files/record_lines.h"
#include "record/endings.h"
#include "sandbox/shell_quote.h"
#include "texts/glosses.h"

namespace glimmo::arena {

namespace {

// The message on one line of printable ASCII, so that each game keeps its two
// lines and the terminal its state.
std::string oneLine(const std::string& message) {
    return message.empty() ? "(no message)" : escapedText(texts::withGloss(message));
}

}  // namespace

std::size_t errorCount(const ArenaResults& results) {
    std::size_t count = 0;
    for (const PlayerTally& player : results.players) {
        // The standing's ends are indexed by the numeric value of GameEnd, so each index is cast
        // back to test its kind.
        for (std::size_t end = 0; end < record::kGameEndCount; ++end) {
            if (record::isError(static_cast<record::GameEnd>(end))) {
                count += player.standing.ends[end];
            }
        }
    }
    return count;
}

void writeErrorList(const ArenaResults& results, std::ostream& out) {
    for (std::size_t i = 0; i < results.results.size(); ++i) {
        // Entry i of resultDirectory belongs to result i, so the two must keep the same order.
        const GameResult& result = results.results[i];
        if (!record::isError(result.kind)) {
            continue;
        }
        out << result.player << " on " << result.game << ": "
            << record::namesOf(result.kind).heading << ": " << oneLine(result.message)
            << "\n    stderr: "
            << (judgeOutputDirectory(results.resultDirectory[i], result.player, result.game) /
                kJudgeStderrFile)
                   .string()
            << '\n';
    }
}

std::string errorListCommand(const std::vector<std::string>& directories) {
    std::string command = "glimmo arena report";
    for (const auto& directory : directories) {
        command += ' ';
        // Quoted, so that a directory with a space in its name stays one argument.
        command += sandbox::shellWord(directory);
    }
    command += " --errors";
    return command;
}

}  // namespace glimmo::arena
