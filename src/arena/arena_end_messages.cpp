/*
 * Builds each end message as a fixed prefix followed by its detail, so that the kind of ending can
 * be told from how the text begins.
 */
#include "arena/arena_end_messages.h"

namespace glimmo::arena {

std::string durationText(std::chrono::milliseconds duration) {
    const auto ms = duration.count();
    // Only whole seconds are told in seconds: 2000 gives "2 s", 1500 gives "1500 ms".
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

std::string judgeHungMessage(std::chrono::milliseconds bound) {
    return std::string(kJudgeHungPrefix) + durationText(bound);
}

std::string badRecordMessage(const std::string& problem) {
    return std::string(kBadRecordPrefix) + problem;
}

std::string auditRejectedMessage(const std::string& difference) {
    return std::string(kAuditRejectedPrefix) + difference;
}

std::string notRunnableMessage(const std::string& reason) {
    return std::string(kNotRunnablePrefix) + reason;
}

}  // namespace glimmo::arena
