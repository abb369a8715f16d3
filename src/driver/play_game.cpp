#include "driver/play_game.h"

#include <cstdint>

#include "driver/runtime_exception.h"
#include "files/game_description.h"
#include "files/game_record.h"
#include "files/player_exchange.h"
#include "files/run_player.h"
#include "rules/resolve.h"
#include "rules/valid_move.h"
#include "texts/judge_texts.h"
#include "timeline/timeline.h"

namespace glimmo {

namespace {

// One turn from handing the board to the player to the points entry. The
// counters change only after every check of the turn has passed.
void playTurn(GameState& state, GameRecord& record, const std::string& playerCommand) {
    writePlayerInput(state.remainingMoves, state.board);
    glimmo_timeline_step("judge: input written");
    clearPlayerOutput();
    record.writeTurnHeader(state.remainingMoves, state.board);
    const std::int64_t runTime = runPlayer(playerCommand);
    record.writeRunTime(runTime);
    const Move move = readPlayerMove();
    glimmo_timeline_step("judge: output read");
    record.writeMove(move);
    const std::int32_t movePoints = resolveMove(state.board, state.refill, move);
    if (movePoints == 0) {
        throw RuntimeException(std::string(texts::kScoredNothing));
    }
    state.points = addWrapping(state.points, movePoints);
    state.movesPlayed += 1;
    record.writePoints(movePoints, state.points);
    state.remainingMoves -= 1;
}

}  // namespace

std::string playGame(GameState& state, const std::string& gameFileName,
                     const std::string& playerCommand) {
    loadGameDescription(gameFileName, state.board, state.refill);
    // Closed when this function is left, whether the game ends normally or by
    // an exception, so the summary is printed only after the record is complete.
    GameRecord record;
    if (state.remainingMoves < 1) {
        return std::string(texts::kMovesUsedUp);
    }
    while (true) {
        if (!hasValidMove(state.board)) {
            return std::string(texts::kNoValidMove);
        }
        playTurn(state, record, playerCommand);
        if (state.remainingMoves == 0) {
            return std::string(texts::kMovesUsedUp);
        }
    }
}

}  // namespace glimmo
