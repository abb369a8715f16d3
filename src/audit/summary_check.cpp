#include "audit/summary_check.h"

#include <array>
#include <deque>
#include <optional>
#include <string_view>

#include "files/record_lines.h"
#include "record/end_messages.h"
#include "texts/judge_texts.h"

namespace glimmo::audit {

namespace {

constexpr std::size_t kSummaryLines = 3;
// Longer than any line of the judge's summary; of a longer line only its end
// is kept, where the judge's part of it stands.
constexpr std::size_t kMaxKeptLineBytes = 1024;
using texts::kMovesPlayedPrefix;
constexpr std::string_view kPointsPrefix = texts::kPointsTotalPrefix;

struct SummaryLine {
    std::string bytes;  // its last kMaxKeptLineBytes at most, with its LF, if any
    std::int64_t number = 0;

    void add(char ch) {
        bytes += ch;
        if (bytes.size() >= 2 * kMaxKeptLineBytes) {
            bytes.erase(0, bytes.size() - kMaxKeptLineBytes);
        }
    }
    void end() {
        if (bytes.size() > kMaxKeptLineBytes) {
            bytes.erase(0, bytes.size() - kMaxKeptLineBytes);
        }
    }
};

// The last three lines of the summary and the number of the last one.
class SummaryTail {
public:
    explicit SummaryTail(std::istream& in) {
        std::streambuf* source = in.rdbuf();
        std::array<char, 65536> buffer;
        SummaryLine current;
        bool open = false;
        while (source != nullptr) {
            const std::streamsize count =
                source->sgetn(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            if (count <= 0) {
                break;
            }
            for (const char ch : std::string_view(buffer.data(), static_cast<std::size_t>(count))) {
                if (!open) {
                    current = SummaryLine{"", ++lineCount};
                    open = true;
                }
                current.add(ch);
                if (ch == '\n') {
                    keep(std::move(current));
                    open = false;
                }
            }
        }
        if (open) {
            keep(std::move(current));
        }
    }

    std::deque<SummaryLine> lines;
    std::int64_t lineCount = 0;

private:
    void keep(SummaryLine line) {
        line.end();
        lines.push_back(std::move(line));
        if (lines.size() > kSummaryLines) {
            lines.pop_front();
        }
    }
};

// The line against what was expected; `shown`, where given, stands for the
// line in the message.
SummaryDifference differs(const SummaryLine& line, std::string expected,
                          std::optional<std::string> shown = std::nullopt) {
    std::string_view found = line.bytes;
    if (found.ends_with('\n')) {
        found.remove_suffix(1);
    } else {
        expected += '\n';
    }
    return {line.number, "expected '" + shownLine(expected) + "', found '" +
                             shown.value_or(shownLine(found)) + "'"};
}

// The end message's line, shown from the judge's part of it where one
// starts there, else by its end: what the player printed before is cut.
SummaryDifference messageDiffers(const SummaryLine& line, std::string_view judgesPart,
                                 std::string expected) {
    std::string_view found = line.bytes;
    if (found.ends_with('\n')) {
        found.remove_suffix(1);
    }
    return differs(line, std::move(expected),
                   judgesPart.empty() ? shownLineEnd(found) : shownLine(judgesPart));
}

std::optional<SummaryDifference> checkLine(const SummaryLine& line, const std::string& expected) {
    if (line.bytes == expected + '\n') {
        return std::nullopt;
    }
    return differs(line, expected);
}

}  // namespace

std::optional<SummaryDifference> checkSummary(std::istream& summary, const RecordedEnd& end) {
    const SummaryTail tail(summary);
    if (tail.lines.size() < kSummaryLines) {
        return SummaryDifference{0, "expected the judge's closing summary of three lines, found " +
                                        std::to_string(tail.lines.size()) +
                                        (tail.lines.size() == 1 ? " line" : " lines")};
    }
    const SummaryLine& message = tail.lines[0];
    std::string_view text = message.bytes;
    if (text.ends_with('\n')) {
        text.remove_suffix(1);
    }
    // The player's own output, when it does not end its last line, stands
    // before the end message on the message's line. No end message of the
    // judge's holds a second start of one, so the message starts at the
    // line's last start: what the player printed before it is not the judge's.
    const auto start = text.rfind(texts::kEndPrefix);
    const std::string_view judgesPart =
        start == std::string_view::npos ? std::string_view() : text.substr(start);
    if (!message.bytes.ends_with('\n') || judgesPart.empty() ||
        !record::endMessageFits(end.ending, judgesPart, end.noTurn)) {
        return messageDiffers(message, judgesPart,
                              record::expectedEndMessage(end.ending, end.noTurn));
    }
    if (auto difference = checkLine(
            tail.lines[1], std::string(kMovesPlayedPrefix) + std::to_string(end.movesPlayed))) {
        return difference;
    }
    return checkLine(tail.lines[2], std::string(kPointsPrefix) + std::to_string(end.points));
}

}  // namespace glimmo::audit
