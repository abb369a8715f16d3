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
    switch (ending) {
        case record::Ending::MovesUsedUp:
            return {std::string(texts::kMovesUsedUp), ""};
        case record::Ending::NoValidMove:
            return {std::string(texts::kNoValidMove), ""};
        case record::Ending::TimeLimit:
            return {kErrorPrefix +
                        std::string(
                            texts::kTimeLimitPrefix.substr(0, texts::kTimeLimitPrefix.size() - 2)) +
                        " (the record "
                        "does not hold the time measured), or the judge was stopped.",
                    turnFailed(lastTurn,
                               "the record stops after the board: the player ran longer than "
                               "5000 ms, or the judge was stopped while it ran (the record "
                               "cannot tell which).")};
        case record::Ending::NoMove:
            return {kErrorPrefix +
                        "(the record does not tell which: vystup.txt was missing, "
                        "empty, or its move line was refused)",
                    turnFailed(lastTurn, "no move could be read from vystup.txt.")};
        case record::Ending::ScoredNothing:
            return {kErrorPrefix + std::string(texts::kScoredNothing),
                    turnFailed(lastTurn, "the move makes no triple.")};
        case record::Ending::EndlessCascade:
            return {kErrorPrefix + endlessCascadeMessage(kMaxWaves),
                    turnFailed(lastTurn, "the cascade of the move does not end.")};
    }
    return {};
}

const char* endingName(record::Ending ending) {
    switch (ending) {
        case record::Ending::MovesUsedUp:
            return "moves-used-up";
        case record::Ending::NoValidMove:
            return "no-valid-move";
        case record::Ending::TimeLimit:
            return "time-limit";
        case record::Ending::NoMove:
            return "no-move";
        case record::Ending::ScoredNothing:
            return "scored-nothing";
        case record::Ending::EndlessCascade:
            return "endless-cascade";
    }
    return "";
}

}  // namespace glimmo::replay
