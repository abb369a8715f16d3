#include "driver/closing_summary.h"

namespace glimmo {

std::string failureEndMessage(const RuntimeException& failure) {
    return std::string(kFailureEndPrefix) + failure.what();
}

void writeClosingSummary(std::ostream& out, const std::string& endMessage, const GameState& state) {
    out << endMessage << std::endl;
    out << "Pocet uspesne odehranych tahu: " << state.movesPlayed << std::endl;
    out << "Pocet ziskanych bodu: " << state.points << std::endl;
}

}  // namespace glimmo
