#include "files/run_player.h"

#include "driver/runtime_exception.h"
#include "files/player_process.h"
#include "texts/judge_texts.h"

namespace glimmo {

std::int64_t runPlayer(const std::string& command, std::int64_t limitMs) {
    // A run is over the limit from the first nanosecond that counts as one
    // millisecond more than the limit; waiting longer would decide nothing.
    const std::int64_t stopAfterNs = (limitMs + 1) * kNanosecondsPerMillisecond;
    const PlayerRunTimes times = runInOwnProcessGroup(command, stopAfterNs);
    if (times.endingSignal != 0) {
        throw EndedBySignal{times.endingSignal};
    }

    const std::int64_t runTimeMs = (times.endNs - times.startNs) / kNanosecondsPerMillisecond;
    if (runTimeMs > limitMs) {
        throw RuntimeException(std::string(texts::kTimeLimitPrefix) + std::to_string(runTimeMs) +
                               std::string(texts::kTimeLimitSuffix));
    }
    return runTimeMs;
}

}  // namespace glimmo
