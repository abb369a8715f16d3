#include "arena/error_list.h"

#include <string>

#include "arena/arena_paths.h"
#include "arena/judge_summary.h"
#include "record/endings.h"

namespace glimmo::arena {

namespace {

bool endedInError(record::GameEnd end) { return end >= record::GameEnd::TimeLimit; }

// The message on one line: control characters written as escapes (\n, \r, \t,
// \xNN), so that each game keeps its two lines and the terminal its state.
std::string oneLine(const std::string& message) {
    if (message.empty()) {
        return "(no message)";
    }
    std::string line;
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (c == '\t') {
            line += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            line += "\\x";
            line += kHex[byte >> 4];
            line += kHex[byte & 0xf];
        } else {
            line += c;
        }
    }
    return line;
}

}  // namespace

std::size_t errorCount(const ArenaResults& results) {
    std::size_t count = 0;
    for (const PlayerTally& player : results.players) {
        for (std::size_t end = 0; end < record::kGameEndCount; ++end) {
            if (endedInError(static_cast<record::GameEnd>(end))) {
                count += player.standing.ends[end];
            }
        }
    }
    return count;
}

void writeErrorList(const ArenaResults& results, std::ostream& out) {
    for (std::size_t i = 0; i < results.results.size(); ++i) {
        const GameResult& result = results.results[i];
        const record::GameEnd end = gameEndOf(result.end, result.message);
        if (!endedInError(end)) {
            continue;
        }
        out << result.player << " on " << result.game << ": "
            << record::kGameEnds[static_cast<std::size_t>(end)].heading << ": "
            << oneLine(result.message) << "\n    stderr: "
            << (judgeOutputDirectory(results.resultDirectory[i], result.player, result.game) /
                kJudgeStderrFile)
                   .string()
            << '\n';
    }
}

}  // namespace glimmo::arena
