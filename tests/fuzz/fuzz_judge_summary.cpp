// The judge's standard output as the arena reads it: the player's own output
// comes first in the same pipe, then the judge's closing summary. Two checks:
//
// - any bytes: the arena's reading equals a plain model of the summary's
//   grammar (the last three lines; the end message from the last start of an
//   end message on the first of them; the two counts as whole numbers);
// - a summary the judge can print, after any bytes a player can print: the
//   reading is that summary, whatever the player's bytes were.
//
// Input layout: 1 byte  which of the judge's end messages closes the output;
//               4 bytes the moves played, 4 bytes the points (little-endian);
//               the rest is what the player printed.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "arena/judge_summary.h"
#include "fuzz/fuzz_check.h"
#include "record/endings.h"
#include "texts/judge_texts.h"

namespace {

using glimmo::arena::JudgeSummary;
using glimmo::fuzz::printable;
using glimmo::record::GameEnd;
namespace texts = glimmo::texts;

// The end messages the judge prints, each with the ending it tells.
struct EndMessage {
    std::string text;
    GameEnd kind;
};

std::string failure(std::string_view message) {
    return std::string(texts::kFailureEndPrefix) + std::string(message);
}

const std::array<EndMessage, 14>& judgeMessages() {
    static const std::array<EndMessage, 14> messages = {{
        {std::string(texts::kMovesUsedUp), GameEnd::MovesUsedUp},
        {std::string(texts::kNoValidMove), GameEnd::NoValidMove},
        {failure(std::string(texts::kTimeLimitPrefix) + "5013" +
                 std::string(texts::kTimeLimitSuffix)),
         GameEnd::TimeLimit},
        {failure(texts::kNoOutputFile), GameEnd::MissingOutput},
        {failure(texts::kNoMoveLine), GameEnd::BadMoveLine},
        {failure(texts::kNotFourNumbers), GameEnd::BadMoveLine},
        {failure(texts::kMoreThanFourNumbers), GameEnd::BadMoveLine},
        {failure(std::string(texts::kBadRowPrefix) + "9" +
                 std::string(texts::kBadCoordinateSuffix)),
         GameEnd::BadMoveLine},
        {failure(std::string(texts::kBadColumnPrefix) + "-1" +
                 std::string(texts::kBadCoordinateSuffix)),
         GameEnd::BadMoveLine},
        {failure(texts::kScoredNothing), GameEnd::ScoredNothing},
        {failure(std::string(texts::kEndlessCascadePrefix) + std::to_string(texts::kMaxWaves) +
                 std::string(texts::kEndlessCascadeSuffix)),
         GameEnd::EndlessCascade},
        {failure(texts::kCannotWriteInput), GameEnd::OtherError},
        {failure(texts::kCannotRemoveOutput), GameEnd::OtherError},
        {failure(texts::kCannotWriteRecord), GameEnd::OtherError},
    }};
    return messages;
}

std::int32_t littleEndian(const std::uint8_t* bytes) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return static_cast<std::int32_t>(value);
}

// A whole number in the classic form: an optional minus, then digits (as many
// leading zeros as there are), that fits an int32_t.
std::optional<std::int32_t> wholeNumber(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    long long value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
        if (value > 2147483648LL) {
            return std::nullopt;
        }
    }
    value = negative ? -value : value;
    if (value > 2147483647LL) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> countAfter(const std::string& line, std::string_view prefix) {
    if (line.compare(0, prefix.size(), prefix) != 0) {
        return std::nullopt;
    }
    return wholeNumber(std::string_view(line).substr(prefix.size()));
}

// The summary as its grammar reads: the output ends with a line feed; its last
// three lines are the end message's, the moves' and the points'. The judge's
// end message has no start of another in it, so it starts at the last one.
std::optional<JudgeSummary> model(const std::string& output) {
    if (output.empty() || output.back() != '\n') {
        return std::nullopt;
    }
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i + 1 < output.size(); ++i) {
        if (output[i] == '\n') {
            parts.emplace_back();
        } else {
            parts.back() += output[i];
        }
    }
    if (parts.size() < 3) {
        return std::nullopt;
    }
    const std::string* lines = parts.data() + parts.size() - 3;
    const auto moves = countAfter(lines[1], texts::kMovesPlayedPrefix);
    const auto points = countAfter(lines[2], texts::kPointsTotalPrefix);
    const std::size_t at = lines[0].rfind(texts::kEndPrefix);
    if (!moves || !points || at == std::string::npos) {
        return std::nullopt;
    }
    JudgeSummary summary;
    summary.message = lines[0].substr(at);
    summary.moves = *moves;
    summary.points = *points;
    if (summary.message == texts::kMovesUsedUp.czech) {
        summary.kind = GameEnd::MovesUsedUp;
    } else if (summary.message == texts::kNoValidMove.czech) {
        summary.kind = GameEnd::NoValidMove;
    } else if (summary.message.starts_with(texts::kFailureEndPrefix)) {
        summary.kind = glimmo::arena::classifyJudgeError(summary.message);
    } else {
        return std::nullopt;
    }
    return summary;
}

std::string shown(const std::optional<JudgeSummary>& summary) {
    if (!summary) {
        return "none";
    }
    return std::string(glimmo::record::namesOf(summary->kind).slug) + " \"" +
           printable(summary->message) + "\" " + std::to_string(summary->moves) + " " +
           std::to_string(summary->points);
}

bool same(const std::optional<JudgeSummary>& a, const std::optional<JudgeSummary>& b) {
    if (!a || !b) {
        return !a && !b;
    }
    return a->kind == b->kind && a->message == b->message && a->moves == b->moves &&
           a->points == b->points;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9) {
        return 0;
    }
    const EndMessage& end = judgeMessages()[data[0] % judgeMessages().size()];
    JudgeSummary printed;
    printed.kind = end.kind;
    printed.message = end.text;
    printed.moves = littleEndian(data + 1);
    printed.points = littleEndian(data + 5);
    const std::string player(reinterpret_cast<const char*>(data) + 9, size - 9);

    const auto read = glimmo::arena::parseJudgeSummary(player);
    const auto expected = model(player);
    GLIMMO_FUZZ_CHECK(same(read, expected), "the output \"" + printable(player) + "\" read as " +
                                                shown(read) + ", the grammar gives " +
                                                shown(expected));

    // What the judge prints after the player's bytes: its message starts a
    // line of its own unless the player's last line had no line feed.
    const std::string output =
        player + printed.message + "\n" + std::string(texts::kMovesPlayedPrefix) +
        std::to_string(printed.moves) + "\n" + std::string(texts::kPointsTotalPrefix) +
        std::to_string(printed.points) + "\n";
    const auto summary = glimmo::arena::parseJudgeSummary(output);
    GLIMMO_FUZZ_CHECK(same(summary, printed), "after the player's \"" + printable(player) +
                                                  "\" the summary read as " + shown(summary) +
                                                  ", the judge printed " + shown(printed));
    return 0;
}
