/*
 * Formats the judge's last output lines from an end message and the final game state.
 */
#include "driver/closing_summary.h"
#include "texts/judge_texts.h"

namespace glimmo {

std::string failureEndMessage(const RuntimeException& failure) {
    return std::string(texts::kFailureEndPrefix) + failure.what();
}

void writeClosingSummary(std::ostream& out, const std::string& endMessage, const GameState& state) {
    out << endMessage << std::endl;
    // When a turn fails, both totals still cover just the turns completed before it.
    out << texts::kMovesPlayedPrefix << state.movesPlayed << std::endl;
    out << texts::kPointsTotalPrefix << state.points << std::endl;
}

}  // namespace glimmo
