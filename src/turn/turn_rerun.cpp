/*
 * Takes a recorded turn through fixed steps: write the input, remove the old answer, run the
 * player, read the answer, play it. An input that cannot be written throws TurnError; after that a
 * RuntimeException from the judge's code becomes the outcome's failure, and the steps left are
 * skipped.
 */
#include "turn/turn_rerun.h"

#include "driver/runtime_exception.h"
#include "files/player_exchange.h"
#include "rules/position.h"
#include "texts/glosses.h"
#include "texts/judge_texts.h"
#include "turn/turn_error.h"

namespace glimmo::turn {

namespace {

// Plays the move on the turn's position; the judge's message when it scores
// nothing or its cascade does not end.
void score(const RecordedGame& game, const record::Turn& turn, TurnOutcome& outcome) {
    Position position(turn.board, refillAtTurn(game, turn));
    try {
        outcome.points = position.play(*outcome.move);
        if (*outcome.points == 0) {
            outcome.failure = std::string(texts::kScoredNothing);
        }
    } catch (const RuntimeException& endless) {
        outcome.failure = endless.what();
    }
}

}  // namespace

bool TurnOutcome::sameMove() const {
    // Two missing moves do not count as the same: without a move on both sides the answer is
    // false.
    return move && recorded != nullptr && recorded->move && *move == *recorded->move;
}

void writeTurnInput(const record::Turn& turn) {
    try {
        writePlayerInput(turn.remainingMoves, turn.board);
    } catch (const RuntimeException& cannotWrite) {
        throw TurnError(texts::withGloss(cannotWrite.what()));
    }
}

TurnOutcome rerunTurn(const RecordedGame& game, const record::Turn& turn,
                      const RerunSettings& settings) {
    TurnOutcome outcome;
    // Only the address is kept, so the turn must outlive the outcome.
    outcome.recorded = &turn;
    writeTurnInput(turn);
    try {
        // An answer left from an earlier run would otherwise be read as this one's when the player
        // writes none.
        clearPlayerOutput();
    } catch (const RuntimeException& cannotRemove) {
        outcome.failure = cannotRemove.what();
        return outcome;
    }
    outcome.run = runPlayerOnce(settings.wrapper, settings.command, settings.limitMs);
    if (outcome.run.timedOut) {
        return outcome;  // the judge would read no move after such a run
    }
    try {
        outcome.move = readPlayerMove();
    } catch (const RuntimeException& refused) {
        outcome.failure = refused.what();
        return outcome;
    }
    score(game, turn, outcome);
    return outcome;
}

}  // namespace glimmo::turn
