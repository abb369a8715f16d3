/*
 * Reads a judge's texts and turns them into numbers and kinds of ending. parseJudgeSummary takes
 * the last three lines of the output and leaves failure messages to classifyJudgeError;
 * classifyError puts the arena's own messages in front of that same classification. longestRunMs
 * works on the record instead, with the end message as a second source. The functions share no
 * state, and lines that do not fit are refused or passed over, not thrown on.
 */
#include "arena/judge_summary.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <string_view>

#include "arena/arena_end_messages.h"
#include "record/end_messages.h"
#include "texts/judge_texts.h"

namespace glimmo::arena {

namespace {

using texts::kEndPrefix;
using texts::kFailureEndPrefix;
using texts::kRunTimePrefix;
using texts::kRunTimeSuffix;
constexpr std::string_view kMovesUsedUpMessage = texts::kMovesUsedUp;
constexpr std::string_view kNoValidMoveMessage = texts::kNoValidMove;
constexpr std::string_view kMovesPrefix = texts::kMovesPlayedPrefix;
constexpr std::string_view kPointsPrefix = texts::kPointsTotalPrefix;

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The number after `prefix`, which must be all that is left of the line.
template <typename Number>
bool numberAfter(std::string_view line, std::string_view prefix, Number& value) {
    if (!startsWith(line, prefix)) {
        return false;
    }
    line.remove_prefix(prefix.size());
    // from_chars stops at the first character that does not fit, so the end pointer is checked as
    // well: "12" gives 12, while "12x", " 12", an empty rest and a number too large for the type
    // are refused.
    const auto result = std::from_chars(line.data(), line.data() + line.size(), value);
    return !line.empty() && result.ec == std::errc() && result.ptr == line.data() + line.size();
}

}  // namespace

std::optional<JudgeSummary> parseJudgeSummary(const std::string& output) {
    std::string_view text = output;
    // Without a final line feed the last line may be cut short, and a points total of 120 could
    // pass for 12.
    if (text.empty() || text.back() != '\n') {
        return std::nullopt;
    }
    text.remove_suffix(1);
    std::string_view lines[3];
    // Fills the array from the back: "x\nend\nmoves\npoints" gives points, moves and end, and
    // leaves x unread. Running out of line feeds is fine only for lines[0], which may be the very
    // first line of the output.
    for (int i = 2; i >= 0; --i) {
        const auto cut = text.rfind('\n');
        lines[i] = cut == std::string_view::npos ? text : text.substr(cut + 1);
        if (cut == std::string_view::npos && i > 0) {
            return std::nullopt;
        }
        text = text.substr(0, cut == std::string_view::npos ? 0 : cut);
    }
    JudgeSummary summary;
    // Both lines must match as a whole, so player output in front of either prefix means there is
    // no summary.
    if (!numberAfter(lines[1], kMovesPrefix, summary.moves) ||
        !numberAfter(lines[2], kPointsPrefix, summary.points)) {
        return std::nullopt;
    }
    // The player's output may stand before the end message on its line, and
    // may hold anything, the start of an end message (kEndPrefix) among it. No
    // end message of the judge's holds a second start, so the message starts
    // at the line's last one: nothing the player printed before it counts.
    const auto at = lines[0].rfind(kEndPrefix);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view message = lines[0].substr(at);
    summary.message = std::string(message);
    // The two regular endings must match to the last character; a failure message needs only its
    // prefix, since the rest varies.
    if (message == kMovesUsedUpMessage) {
        summary.kind = record::GameEnd::MovesUsedUp;
    } else if (message == kNoValidMoveMessage) {
        summary.kind = record::GameEnd::NoValidMove;
    } else if (startsWith(message, kFailureEndPrefix)) {
        summary.kind = classifyJudgeError(message);
    } else {
        return std::nullopt;
    }
    return summary;
    return std::nullopt;
}

// Works with or without the failure prefix, which is dropped if present. Messages that carry a
// varying part are matched by their prefix, the fixed ones as a whole, so a fixed message with
// extra text after it ends up as OtherError.
record::GameEnd classifyJudgeError(std::string_view message) {
    using record::GameEnd;
    std::string_view text = message;
    if (startsWith(text, kFailureEndPrefix)) {
        text.remove_prefix(kFailureEndPrefix.size());
    }
    if (startsWith(text, texts::kTimeLimitPrefix)) {
        return GameEnd::TimeLimit;
    }
    if (text == texts::kNoOutputFile) {
        return GameEnd::MissingOutput;
    }
    if (text == texts::kNoMoveLine || text == texts::kNotFourNumbers ||
        text == texts::kMoreThanFourNumbers || startsWith(text, texts::kBadRowPrefix) ||
        startsWith(text, texts::kBadColumnPrefix)) {
        return GameEnd::BadMoveLine;
    }
    if (text == texts::kScoredNothing) {
        return GameEnd::ScoredNothing;
    }
    if (startsWith(text, texts::kEndlessCascadePrefix)) {
        return GameEnd::EndlessCascade;
    }
    return GameEnd::OtherError;
}

record::GameEnd classifyError(const std::string& message) {
    using record::GameEnd;
    const std::pair<std::string_view, GameEnd> arenaPrefixes[] = {
        {kJudgeHungPrefix, GameEnd::JudgeKilled},
        {kBadRecordPrefix, GameEnd::BadRecord},
        {kAuditRejectedPrefix, GameEnd::AuditRejected},
        {kNotRunnablePrefix, GameEnd::NotRunnable},
    };
    // Tested before the judge's messages, because classifyJudgeError answers OtherError for
    // whatever it does not know and so leaves nothing to try after it.
    for (const auto& [prefix, kind] : arenaPrefixes) {
        if (startsWith(message, prefix)) {
            return kind;
        }
    }
    return classifyJudgeError(message);
}

// An error without a message counts whatever its kind is; with a message, the kind alone decides.
bool endedInArenaError(const GameResult& result) {
    return (record::isError(result.kind) && result.message.empty()) ||
           record::isArenasOwn(result.kind);
}

std::int64_t longestRunMs(const std::string& record, const std::string& endMessage) {
    std::istringstream in(record);
    // Starts from the end message's time, so record lines can only raise it: a message telling of
    // 1200 ms and lines of 300 and 900 give 1200.
    std::int64_t longest = record::timeLimitRunMs(endMessage).value_or(0);
    std::string line;
    while (std::getline(in, line)) {
        // getline takes off only the line feed; a CR left behind would hide the suffix from
        // ends_with.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::string_view view = line;
        if (startsWith(view, kRunTimePrefix) && view.ends_with(kRunTimeSuffix)) {
            // The suffix goes first because numberAfter wants nothing behind the number. A line
            // whose middle is no number is skipped.
            view.remove_suffix(kRunTimeSuffix.size());
            std::int64_t ms = 0;
            if (numberAfter(view, kRunTimePrefix, ms)) {
                longest = std::max(longest, ms);
            }
        }
    }
    return longest;
}

}  // namespace glimmo::arena
