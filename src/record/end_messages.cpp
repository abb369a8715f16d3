/*
 * Decides whether the end message of the judge's closing summary agrees with the ending found in a
 * record, and builds the expected text to show when it does not. endMessageFits settles the two
 * normal ends by plain comparison; any other message must carry the failure prefix, and
 * failureFits checks the rest against the ending. Messages that hold a number go through
 * readFramedNumber and readPlainDecimal, so a number in another spelling makes the whole message
 * fail. Nothing here keeps state between calls.
 */
#include "record/end_messages.h"

#include <array>
#include <charconv>
#include <cstdint>

#include "files/record_lines.h"
#include "rules/resolve.h"
#include "texts/judge_texts.h"

namespace glimmo::record {

namespace {

using texts::kFailureEndPrefix;
using texts::kTimeLimitPrefix;
using texts::kTimeLimitSuffix;
// The messages of a move that could not be read from vystup.txt.
constexpr std::array<std::string_view, 4> kNoMoveMessages = {
    texts::kNoOutputFile,
    texts::kNoMoveLine,
    texts::kNotFourNumbers,
    texts::kMoreThanFourNumbers,
};
constexpr std::array<std::string_view, 2> kCoordinatePrefixes = {texts::kBadRowPrefix,
                                                                 texts::kBadColumnPrefix};
constexpr std::string_view kCoordinateSuffix = texts::kBadCoordinateSuffix;

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// A signed decimal as the judge writes it: no plus sign, no leading zeros, no
// "-0", within the type's range.
template <typename Integer>
bool readPlainDecimal(std::string_view text, Integer& value) {
    // The sign is set aside so that the zero test sees the digits alone: "-" leaves nothing, and
    // "-07" is refused for its leading zero. "-0" leaves a single "0", which passes that test,
    // hence its own comparison.
    const std::string_view digits = text.substr(text.starts_with('-') ? 1 : 0);
    if (digits.empty() || (digits.size() > 1 && digits.front() == '0') || text == "-0") {
        return false;
    }
    // from_chars reads a minus sign itself and reports a value outside the type's range as an
    // error. It stops quietly at the first character that is no digit, so "12x" is refused by the
    // test on `end`.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// "<prefix><number><suffix>" with a plain decimal number between; the number
// is returned in `value`.
template <typename Integer>
bool readFramedNumber(std::string_view text, std::string_view prefix, std::string_view suffix,
                      Integer& value) {
    // A short text could match prefix and suffix with the same characters. The size test rules
    // that out, since removing more than the view holds is undefined. When the sizes are equal the
    // number is empty, and readPlainDecimal refuses it.
    if (!startsWith(text, prefix) || !text.ends_with(suffix) ||
        text.size() < prefix.size() + suffix.size()) {
        return false;
    }
    text.remove_prefix(prefix.size());
    text.remove_suffix(suffix.size());
    return readPlainDecimal(text, value);
}

bool isTimeLimitFailure(std::string_view failure) {
    const auto runTime = timeLimitRunMs(failure);
    // A run of exactly the limit is no failure: the replay likewise accepts a run time line up to
    // and including the limit.
    return runTime && *runTime > texts::kTimeLimitMs;
}

bool isNoMoveFailure(std::string_view failure) {
    for (const std::string_view message : kNoMoveMessages) {
        if (failure == message) {
            return true;
        }
    }
    // A refused coordinate fits if it really lies off the board: with 8 rows and columns, 0, 9 or
    // -3 fits, while 5 does not, as the judge would have accepted it.
    for (const std::string_view prefix : kCoordinatePrefixes) {
        std::int32_t value = 0;
        if (readFramedNumber(failure, prefix, kCoordinateSuffix, value) &&
            (value < 1 || value > kBoardSize)) {
            return true;
        }
    }
    return false;
}

bool failureFits(Ending ending, std::string_view failure) {
    switch (ending) {
        case Ending::TimeLimit:
            return isTimeLimitFailure(failure);
        case Ending::NoMove:
            return isNoMoveFailure(failure);
        case Ending::ScoredNothing:
            return failure == texts::kScoredNothing;
        case Ending::EndlessCascade:
            return failure == endlessCascadeMessage(kMaxWaves);
        default:  // the normal ends, and those the record model never gives
            break;
    }
    return false;
}

}  // namespace

// failureFits passes the message with its failure prefix already taken off, so the prefix is
// optional here. The time is returned even when it lies within the limit; the comparison is left
// to the caller.
std::optional<std::int64_t> timeLimitRunMs(std::string_view message) {
    if (startsWith(message, kFailureEndPrefix)) {
        message.remove_prefix(kFailureEndPrefix.size());
    }
    std::int64_t runTime = 0;
    if (!readFramedNumber(message, kTimeLimitPrefix, kTimeLimitSuffix, runTime)) {
        return std::nullopt;
    }
    return runTime;
}

std::string_view endingName(Ending ending, bool summaryChecked) {
    if (ending == Ending::TimeLimit && !summaryChecked) {
        return "cut short: the time limit or a stopped judge";
    }
    return namesOf(ending).words;
}

bool endMessageFits(Ending ending, std::string_view message, bool noTurn) {
    if (message == texts::kMovesUsedUp) {
        // With noTurn the ending is not looked at, so a board without a valid move fits this
        // message too.
        return ending == Ending::MovesUsedUp || noTurn;
    }
    if (message == texts::kNoValidMove) {
        return ending == Ending::NoValidMove;
    }
    return startsWith(message, kFailureEndPrefix) &&
           failureFits(ending, message.substr(kFailureEndPrefix.size()));
}

std::string expectedEndMessage(Ending ending, bool noTurn) {
    const std::string failure(kFailureEndPrefix);
    switch (ending) {
        case Ending::MovesUsedUp:
            return std::string(texts::kMovesUsedUp);
        case Ending::NoValidMove:
            // The inner quotes close one message and open the next, so the pair reads rightly once
            // the whole text stands between single quotes.
            return noTurn ? std::string(texts::kNoValidMove) + "' or '" +
                                std::string(texts::kMovesUsedUp)
                          : std::string(texts::kNoValidMove);
        case Ending::TimeLimit:
            return failure + std::string(kTimeLimitPrefix) + "<run time above " +
                   std::to_string(texts::kTimeLimitMs) + ">" + std::string(kTimeLimitSuffix);
        case Ending::NoMove:
            return failure + "<a message about vystup.txt or its move line>";
        case Ending::ScoredNothing:
            return failure + std::string(texts::kScoredNothing);
        case Ending::EndlessCascade:
            return failure + endlessCascadeMessage(kMaxWaves);
        default:  // the record model never gives the others
            break;
    }
    return "";
}

}  // namespace glimmo::record
