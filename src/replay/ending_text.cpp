/*
 * Turns the ending reported by the record model into words for a person, and into a short name for
 * scripts. A normal end gets a message alone; a failing end also gets a reason that names the last
 * turn. Most of the wording is taken from the judge's texts and from namesOf, and nothing is kept
 * between calls.
 */
#include "replay/ending_text.h"

#include "record/end_messages.h"
#include "rules/resolve.h"
#include "texts/judge_texts.h"

namespace glimmo::replay {

namespace {

const std::string kErrorPrefix{texts::kFailureEndPrefix};

std::string turnFailed(std::int32_t turn, const std::string& what) {
    return "Turn " + std::to_string(turn) + " failed: " + what;
}

}  // namespace

EndingText endingText(record::Ending ending, std::int32_t lastTurn) {
    const std::string happened(record::namesOf(ending).sentence);
    switch (ending) {
        case record::Ending::MovesUsedUp:
            return {std::string(texts::kMovesUsedUp), ""};
        case record::Ending::NoValidMove:
            return {std::string(texts::kNoValidMove), ""};
        // The cut drops the last two characters of the judge's prefix, so that the English note
        // runs straight on from it.
        case record::Ending::TimeLimit:
            // The record stops after the board either way: the summary alone
            // could tell a run over the limit from a judge that was stopped.
            return {kErrorPrefix +
                        std::string(
                            texts::kTimeLimitPrefix.substr(0, texts::kTimeLimitPrefix.size() - 2)) +
                        " (the record "
                        "does not hold the time measured), or the judge was stopped.",
                    turnFailed(lastTurn,
                               "the record stops after the board: the player ran longer than " +
                                   std::to_string(texts::kTimeLimitMs) +
                                   " ms, or the judge was stopped while it ran (the record "
                                   "cannot tell which).")};
        case record::Ending::NoMove:
            return {kErrorPrefix +
                        "(the record does not tell which: vystup.txt was missing, "
                        "empty, or its move line was refused)",
                    turnFailed(lastTurn, happened)};
        case record::Ending::ScoredNothing:
            return {kErrorPrefix + std::string(texts::kScoredNothing),
                    turnFailed(lastTurn, happened)};
        case record::Ending::EndlessCascade:
            // The bound named is the judge's kMaxWaves, even when the replay was built with a
            // smaller one, since only the ending is passed in.
            return {kErrorPrefix + endlessCascadeMessage(kMaxWaves),
                    turnFailed(lastTurn, happened)};
        default:  // the record model never gives the others
            return {};
    }
}

// The caller gets a bare pointer, so the slug's characters must be null-terminated and outlive the
// call.
const char* endingName(record::Ending ending) { return record::namesOf(ending).slug.data(); }

}  // namespace glimmo::replay
