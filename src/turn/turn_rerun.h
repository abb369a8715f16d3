#pragma once

// One recorded turn run again: the player is shown the turn's vstup.txt, byte
// for byte as the judge wrote it, in the current directory, runs once as the
// judge runs it, and its answer is read, checked and played with the judge's
// own code, on the turn's board with the game's refills, beside what the
// record says it answered and scored then.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "record/record_replay.h"
#include "rules/board.h"
#include "turn/player_run.h"
#include "turn/recorded_game.h"

namespace glimmo::turn {

struct RerunSettings {
    std::vector<std::string> wrapper;  // runs the shell: a sandbox's words; empty for none
    std::string command;               // the player's command, for /bin/sh -c
    std::optional<std::int64_t> limitMs;
};

struct TurnOutcome {
    const record::Turn* recorded = nullptr;
    PlayerRun run;
    std::optional<Move> move;  // the move read from vystup.txt, when it passed the judge's checks
    // The judge's message where the turn fails now: vystup.txt not removable,
    // missing or refused, a move that scores nothing, a cascade without end.
    std::optional<std::string> failure;
    std::optional<std::int32_t> points;  // what the move scores on the turn's board

    // Whether the move is the one the record holds.
    bool sameMove() const;
};

// Writes the turn's vstup.txt into the current directory, removes vystup.txt,
// runs the player and reads, checks and scores its answer. Throws TurnError
// when the player cannot be started or vstup.txt cannot be written.
TurnOutcome rerunTurn(const RecordedGame& game, const record::Turn& turn,
                      const RerunSettings& settings);

// Only writes the turn's vstup.txt into the current directory. Throws
// TurnError when it cannot be written.
void writeTurnInput(const record::Turn& turn);

}  // namespace glimmo::turn
