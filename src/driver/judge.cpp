#include "driver/judge.h"

#include <cstdint>
#include <optional>

#include "driver/closing_summary.h"
#include "driver/command_line.h"
#include "driver/runtime_exception.h"
#include "texts/judge_texts.h"

namespace glimmo {

namespace {

constexpr int kBadCommandLineStatus = 1;
constexpr int kGameStartedStatus = 0;
constexpr int kRequiredArguments = 3;

}  // namespace

int runJudge(int argc, const char* const argv[], std::ostream& out, std::ostream& err,
             GameRunner runGame) {
    if (argc - 1 < kRequiredArguments) {
        err << texts::kUsageLine.czech << std::endl;
        return kBadCommandLineStatus;
    }
    const std::string gameFileName = argv[1];
    const std::optional<std::int32_t> moveCount = convertMoveCount(argv[2]);
    if (!moveCount) {
        err << texts::kBadMoveCount.czech;
        err.flush();
        return kBadCommandLineStatus;
    }
    const std::string playerCommand = joinPlayerCommand(argv + 3, argc - 3);

    std::string endMessage;
    GameState state;
    state.remainingMoves = *moveCount;
    try {
        endMessage = runGame(state, gameFileName, playerCommand);
    } catch (const RuntimeException& failure) {
        endMessage = failureEndMessage(failure);
    } catch (...) {
        // Not ours to report: it still ends the program without a summary. Caught
        // and rethrown only so that the stack unwinds first; an exception that no
        // handler catches would end the program at once, and the game record
        // would lose the lines still in its buffer.
        throw;
    }
    writeClosingSummary(out, endMessage, state);
    return kGameStartedStatus;
}

}  // namespace glimmo
