#pragma once

// A game's turns as its record holds them, once the record has passed its
// audit against the game: what each turn showed the player, and what the
// player answered and scored.

#include <string>
#include <vector>

#include "record/record_replay.h"
#include "rules/board.h"

namespace glimmo::turn {

struct RecordedGame {
    RefillColumns refill;  // the game's refill lines, every cursor at 0
    std::vector<record::Turn> turns;
};

// Audits the record against the game with the audit's own checks and reads
// its turns. Throws TurnError with the audit's message when the record is not
// the judge's for this game, or a file cannot be read.
RecordedGame readRecordedGame(const std::string& gameFile, const std::string& recordFile);

// The position of the turn: its board with the game's refill lines, each at
// the cursor the turn started with.
RefillColumns refillAtTurn(const RecordedGame& game, const record::Turn& turn);

}  // namespace glimmo::turn
