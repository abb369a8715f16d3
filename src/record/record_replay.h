#pragma once

// A game record (zaznam.txt) read and re-played turn by turn against the game
// description it was played on, with the rules library: every line is checked
// to be exactly what the judge would have written. This is the one model that
// the audit, the replay and the arena stand on.
//
// Memory stays bounded by one turn: turns are read one after another from the
// stream, never the whole record at once.

#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "record/endings.h"
#include "rules/board.h"
#include "rules/resolve.h"

namespace glimmo::record {

// How a recorded game ended, as far as the record and the rules tell: one of
// MovesUsedUp (the moves left reached zero, or the move count was below 1),
// NoValidMove (no scoring exchange of neighbours at the start of a turn),
// TimeLimit (the last turn stops after its board: the run took too long, or
// the judge was stopped while it ran), NoMove (stops after its run time:
// vystup.txt missing, empty or refused), ScoredNothing (stops after its move:
// the move scores nothing) and EndlessCascade (stops after its move: the
// cascade does not end within the wave bound).
using Ending = GameEnd;

// One wave of a move's cascade.
struct Wave {
    MarkGrid marks{};         // for each cell, how many of this wave's triples it lies in
    std::int32_t points = 0;  // 3 per triple
    Board after;              // after the marked stones vanished, the rest fell and refill came in
};

// One turn as the record holds it; the optional parts are missing in a last turn
// that stops early.
struct Turn {
    std::int32_t number = 0;          // 1 for the first turn
    std::int64_t firstLine = 0;       // the record's line (from 1) of the turn's first line
    std::int32_t remainingMoves = 0;  // as shown to the player
    Board board;                      // as shown to the player, before the move
    // Each column's refill cursor before the move: with the game's refill
    // lines, what the turn's move is played with.
    std::array<std::uint8_t, kBoardSize> refillCursors{};
    std::optional<std::int64_t> runTimeMs;
    std::optional<Move> move;            // 0-based, as the rules take it
    std::optional<std::int32_t> points;  // the move's points
    std::optional<std::int32_t> total;   // the running total after the move
    // The move's cascade wave by wave (only when the replay was asked for waves):
    // the board right after the exchange, then each wave that found triples.
    // A last move that scores nothing has its exchange and no wave; an endless
    // cascade has its first kMaxKeptWaves waves and wavesCut set.
    Board exchanged;
    std::vector<Wave> waves;
    bool wavesCut = false;  // more waves than kMaxKeptWaves: only the first are kept
};

inline constexpr std::size_t kMaxKeptWaves = 1000;

// The record differs from what the judge would have written. `line` is the
// record's line (from 1) where it differs, 0 where no single line can be shown
// (the message then says what is wrong).
class AuditFailure : public std::runtime_error {
public:
    AuditFailure(std::int64_t line, const std::string& message)
        : std::runtime_error(message), line_(line) {}
    std::int64_t line() const { return line_; }

private:
    std::int64_t line_;
};

// The lines as the judge writes them: record/record_lines.h; the end messages
// of the judge's closing summary that fit an Ending: record/end_messages.h.
class RecordReplay {
public:
    // Loads the game description with the judge's own loader (a defect throws
    // glimmo::RuntimeException with the judge's message) and reads the record
    // from `record`.
    RecordReplay(const std::string& gameFile, std::istream& record, bool withWaves);
    // The same with another wave bound than the judge's kMaxWaves (1 to
    // kMaxWaves), so that tests can reach the bound of an endless cascade
    // quickly, as resolveMoveWithinWaves does for the rules.
    RecordReplay(const std::string& gameFile, std::istream& record, bool withWaves,
                 std::int32_t maxWaves);
    ~RecordReplay();
    RecordReplay(const RecordReplay&) = delete;
    RecordReplay& operator=(const RecordReplay&) = delete;

    // Reads, checks and re-plays the next turn. Returns false at the end of the
    // record, after checking that the record may end there. Throws AuditFailure
    // (and the same one again on every later call). A last turn that stops
    // early is returned (true) with its missing parts empty; the call after it
    // returns false.
    bool next(Turn& turn);

    // After next() returned false: how the game ended, and the summary's counts.
    Ending ending() const;
    std::int32_t movesPlayed() const;
    std::int32_t points() const;
    // The moves given to the judge: from the first turn's header; 0 for a record
    // with no turn.
    std::int32_t moveCount() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace glimmo::record
