/*
 * Replays a recorded game by the rules and stops at the first line that differs from what the
 * judge would write. The constructor loads the starting board and refill columns; each next() then
 * reads one turn, checks its header, board, run time and move, plays the move on the board kept in
 * State, and checks the points line against the result. Each turn's board check rests on the moves
 * before it, so turns are read strictly in order. The place where the record stops decides the
 * ending. A difference is thrown as an AuditFailure and kept, so that later calls throw it again.
 */
#include "record/record_replay.h"

#include <charconv>
#include <string_view>

#include "driver/runtime_exception.h"
#include "files/game_description.h"
#include "files/record_lines.h"
#include "record/line_reader.h"
#include "rules/points.h"
#include "rules/valid_move.h"
#include "texts/judge_texts.h"

namespace glimmo::record {

namespace {

using texts::kHeaderPrefix;
using texts::kLineEnd;
using texts::kMovePrefix;
using texts::kRunTimePrefix;
using texts::kRunTimeSuffix;

// A line and what was expected of it, CR LF shown only where the line's own
// end is not CR LF (so that a missing CR shows, and otherwise stays out of the way).
std::string expectedFound(std::string_view expected, std::string_view found) {
    if (found.ends_with(kLineEnd) && expected.ends_with(kLineEnd)) {
        expected.remove_suffix(kLineEnd.size());
        found.remove_suffix(kLineEnd.size());
    }
    return "expected '" + shownLine(expected) + "', found '" + shownLine(found) + "'";
}

AuditFailure lineDiffers(const RecordLine& line, std::string_view expected) {
    return AuditFailure(line.number, expectedFound(expected, line.bytes));
}

AuditFailure lineMissing(std::int64_t number, std::string_view expected) {
    if (expected.ends_with(kLineEnd)) {
        expected.remove_suffix(kLineEnd.size());
    }
    return AuditFailure(number, "expected '" + shownLine(expected) + "', found end of record");
}

AuditFailure lineNotAllowed(const RecordLine& line, std::string_view reason) {
    std::string_view found = line.bytes;
    if (found.ends_with(kLineEnd)) {
        found.remove_suffix(kLineEnd.size());
    }
    return AuditFailure(line.number, "expected end of record (" + std::string(reason) +
                                         "), found '" + shownLine(found) + "'");
}

// A non-negative decimal as the judge writes it (no sign, no leading zeros)
// between `prefix` and `suffix` + CR LF; nullopt for any other line.
template <typename Integer>
std::optional<Integer> framedNumber(std::string_view line, std::string_view prefix,
                                    std::string_view suffix) {
    if (!line.starts_with(prefix) || !line.ends_with(kLineEnd)) {
        return std::nullopt;
    }
    line.remove_prefix(prefix.size());
    line.remove_suffix(kLineEnd.size());
    // The suffix is tested after the line end is gone, so for the run time "45ms" leaves "45". The
    // header passes an empty suffix, which matches any line.
    if (line.size() < suffix.size() || !line.ends_with(suffix)) {
        return std::nullopt;
    }
    line.remove_suffix(suffix.size());
    // from_chars would take a minus sign, so the first character must be a digit. "0" passes,
    // "045" does not.
    if (line.empty() || (line.size() > 1 && line.front() == '0') || line.front() < '0' ||
        line.front() > '9') {
        return std::nullopt;
    }
    Integer value{};
    // A number too large for Integer is refused here: a header of 2147483648 moves does not fit in
    // 32 bits.
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (error != std::errc() || end != line.data() + line.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<Move> recordedMove(std::string_view line) {
    // "<prefix>c r c r\r\n": four digits 1 to 8 with single spaces between.
    constexpr std::size_t kValuesLength = 7;
    // The exact length keeps the indexes below within the seven characters of the values.
    if (!line.starts_with(kMovePrefix) ||
        line.size() != kMovePrefix.size() + kValuesLength + kLineEnd.size() ||
        !line.ends_with(kLineEnd)) {
        return std::nullopt;
    }
    const std::string_view values = line.substr(kMovePrefix.size(), kValuesLength);
    std::uint8_t parsed[4] = {};
    // Digits stand at indexes 0, 2, 4 and 6, the spaces between them; no space is looked for after
    // the last digit. The column comes before the row: "3 1 4 1" gives column1 2, row1 0, column2
    // 3, row2 0.
    for (std::size_t i = 0; i < 4; ++i) {
        const char ch = values[2 * i];
        if (ch < '1' || ch > '8' || (i < 3 && values[2 * i + 1] != ' ')) {
            return std::nullopt;
        }
        parsed[i] = static_cast<std::uint8_t>(ch - '1');
    }
    Move move;
    move.column1 = parsed[0];
    move.row1 = parsed[1];
    move.column2 = parsed[2];
    move.row2 = parsed[3];
    return move;
}

// These forms are shown in messages and never compared with a line. Their bounds are written out
// as text, apart from the constants the checks use, so a change of a limit has to be made here as
// well.
const std::string kHeaderForm =
    std::string(kHeaderPrefix) + "<moves left, 1 to 2147483647>" + std::string(kLineEnd);
const std::string kRunTimeForm = std::string(kRunTimePrefix) + "<0 to 5000>" +
                                 std::string(kRunTimeSuffix) + std::string(kLineEnd);
const std::string kMoveForm =
    std::string(kMovePrefix) + "<column> <row> <column> <row>, each 1 to 8" + std::string(kLineEnd);

// Empties the parts that a record may stop short of. Callers can pass the same Turn again, and
// without this a turn cut off after its board would still show the move and points of the one
// before.
void clearTurn(Turn& turn) {
    turn.runTimeMs.reset();
    turn.move.reset();
    turn.points.reset();
    turn.total.reset();
    turn.exchanged = Board{};
    turn.waves.clear();
    turn.wavesCut = false;
}

}  // namespace

// The replay's position in the game: board and refill stand as the checked moves left them, and
// remainingMoves and points are what the next lines must agree with. The bytes of `line` point
// into the reader's own buffer, so they are lost at the next read.
struct RecordReplay::State {
    State(std::istream& record, bool keepWaves, std::int32_t waveBound)
        : reader(record), withWaves(keepWaves), maxWaves(waveBound) {}

    LineReader reader;
    bool withWaves;
    std::int32_t maxWaves;
    Board board;
    RefillColumns refill;
    std::int32_t moveCount = 0;
    std::int32_t remainingMoves = 0;
    std::int32_t turnsRead = 0;
    std::int32_t movesPlayed = 0;
    std::int32_t points = 0;
    bool finished = false;
    Ending ending = Ending::MovesUsedUp;
    RecordLine line;

    // Returns false so that startTurn can end with it directly; nextTurn ignores the result where
    // the turn it has begun is still to be handed out.
    bool finish(Ending how) {
        finished = true;
        ending = how;
        return false;
    }

    std::string expected;  // the line the judge would write next, when one is built

    // Reads the next line and checks that it is `expected`.
    void expectLine() {
        if (!reader.next(line)) {
            throw lineMissing(reader.nextNumber(), expected);
        }
        if (line.bytes != expected) {
            throw lineDiffers(line, expected);
        }
    }

    void expectBoardLine(int row) {
        if (!reader.next(line)) {
            throw lineMissing(reader.nextNumber(), boardLine(board, row));
        }
        // The line is compared in place, and its expected text is built just for the message of a
        // failure.
        if (!isBoardLine(line.bytes, board, row)) {
            throw lineDiffers(line, boardLine(board, row));
        }
    }

    std::optional<AuditFailure> failure;  // the first difference, once found

    bool nextTurn(Turn& turn);
    bool startTurn(Turn& turn);
    std::optional<std::int32_t> play(const Move& move, Turn& turn);
    std::optional<std::int32_t> playWithWaves(const Move& move, Turn& turn);
};

// Reads the turn header's first line, or finds the record's end where the
// judge ends the game. Returns false at the end.
bool RecordReplay::State::startTurn(Turn& turn) {
    // The line is read before it is known whether one may follow, because a line after the game's
    // end is a difference too.
    const bool haveLine = reader.next(line);
    // remainingMoves is also 0 before the first header, hence the test of turnsRead. This check
    // comes before the search for a valid move, so a game whose last move leaves a dead board ends
    // as MovesUsedUp.
    if (turnsRead > 0 && remainingMoves == 0) {
        if (haveLine) {
            throw lineNotAllowed(line, "no moves left");
        }
        return finish(Ending::MovesUsedUp);
    }
    if (!hasValidMove(board)) {
        if (haveLine) {
            throw lineNotAllowed(line, "no valid move on the board");
        }
        return finish(Ending::NoValidMove);
    }
    if (turnsRead == 0) {
        if (!haveLine) {
            return finish(Ending::MovesUsedUp);  // the move count was below 1
        }
        // Nothing else tells the number of moves, so the first header is believed within its
        // range. Later headers must count down from it: after 3 come 2 and 1.
        const auto moves = framedNumber<std::int32_t>(line.bytes, kHeaderPrefix, "");
        if (!moves || *moves < 1) {
            throw lineDiffers(line, kHeaderForm);
        }
        moveCount = *moves;
        remainingMoves = *moves;
    } else {
        expected.clear();
        appendHeaderLine(expected, remainingMoves);
        if (!haveLine) {
            throw lineMissing(reader.nextNumber(), expected);
        }
        if (line.bytes != expected) {
            throw lineDiffers(line, expected);
        }
    }
    clearTurn(turn);
    turn.number = ++turnsRead;
    turn.firstLine = line.number;
    turn.remainingMoves = remainingMoves;
    turn.board = board;
    // Board and cursors are copied before the move is played, so the turn shows the position that
    // the player was given.
    for (std::size_t column = 0; column < refill.size(); ++column) {
        turn.refillCursors[column] = refill[column].cursor;
    }
    return true;
}

// Plays the move as the judge does; nullopt when its cascade does not end
// within the judge's wave bound.
std::optional<std::int32_t> RecordReplay::State::play(const Move& move, Turn& turn) {
    if (withWaves) {
        return playWithWaves(move, turn);
    }
    try {
        return resolveMoveWithinWaves(board, refill, move, maxWaves);
    } catch (const RuntimeException&) {
        // The exception may leave the board in the middle of a cascade. That does no harm, because
        // nextTurn plays no further move after an empty result.
        return std::nullopt;
    }
}

// resolveMove step by step, keeping the board after the exchange and the first
// kMaxKeptWaves waves.
std::optional<std::int32_t> RecordReplay::State::playWithWaves(const Move& move, Turn& turn) {
    // The exchange is made on a copy, since resolveMoveWaveByWave below is given the same move and
    // must start from the board before it.
    Board exchanged = board;
    exchanged.exchange(move.row1, move.column1, move.row2, move.column2);
    turn.exchanged = exchanged;
    const auto keepWave = [&turn](const MarkGrid& marks, std::int32_t points, const Board& after) {
        if (turn.waves.size() < kMaxKeptWaves) {
            turn.waves.push_back(Wave{marks, points, after});
        } else {
            // Waves past the cap are dropped and flagged, but the cascade plays on to its end or
            // to the wave bound.
            turn.wavesCut = true;
        }
    };
    try {
        return resolveMoveWaveByWave(board, refill, move, maxWaves, keepWave);
    } catch (const RuntimeException&) {
        return std::nullopt;
    }
}

RecordReplay::RecordReplay(const std::string& gameFile, std::istream& record, bool withWaves)
    : RecordReplay(gameFile, record, withWaves, kMaxWaves) {}

// The reader keeps a pointer to the stream's buffer, so `record` must outlive this object.
RecordReplay::RecordReplay(const std::string& gameFile, std::istream& record, bool withWaves,
                           std::int32_t maxWaves)
    : state_(std::make_unique<State>(record, withWaves, maxWaves)) {
    loadGameDescription(gameFile, state_->board, state_->refill);
}

// Defined here because State is complete only in this file, and deleting it through the unique_ptr
// needs the whole type.
RecordReplay::~RecordReplay() = default;

bool RecordReplay::next(Turn& turn) {
    State& s = *state_;
    if (s.failure) {
        throw *s.failure;  // the record is not read beyond its first difference
    }
    try {
        return s.nextTurn(turn);
    } catch (const AuditFailure& failure) {
        s.failure = failure;
        throw;
    }
}

// One turn: its header, board, run time, move and points, as far as the
// record holds them.
bool RecordReplay::State::nextTurn(Turn& turn) {
    // A turn that the record breaks off is still returned with true; `finished` makes the call
    // after it return false.
    if (finished || !startTurn(turn)) {
        return false;
    }
    for (int row = 0; row < kBoardSize; ++row) {
        expectBoardLine(row);
    }

    if (!reader.next(line)) {
        // The turn keeps its header and board but has no run time, move or points.
        finish(Ending::TimeLimit);
        return true;
    }
    const auto runTime = framedNumber<std::int64_t>(line.bytes, kRunTimePrefix, kRunTimeSuffix);
    if (!runTime || *runTime > texts::kTimeLimitMs) {
        throw lineDiffers(line, kRunTimeForm);
    }
    turn.runTimeMs = *runTime;

    if (!reader.next(line)) {
        finish(Ending::NoMove);
        return true;
    }
    const std::optional<Move> move = recordedMove(line.bytes);
    if (!move) {
        throw lineDiffers(line, kMoveForm);
    }
    turn.move = *move;

    const std::optional<std::int32_t> movePoints = play(*move, turn);
    // An empty result is a cascade without end, 0 a move without a triple. Neither is followed by
    // a points line, so the record must stop here.
    if (!movePoints || *movePoints == 0) {
        if (reader.next(line)) {
            throw lineNotAllowed(line, movePoints ? "the move scores nothing"
                                                  : "the move's cascade does not end within " +
                                                        std::to_string(maxWaves) + " waves");
        }
        finish(movePoints ? Ending::ScoredNothing : Ending::EndlessCascade);
        return true;
    }
    // The new total is stored after the points line has matched, so points() and movesPlayed()
    // count checked turns. With 30 points so far and a move worth 12, the line must say 12 and 42.
    const std::int32_t total = addWrapping(points, *movePoints);
    expected.clear();
    appendPointsLine(expected, *movePoints, total);
    expectLine();
    turn.points = *movePoints;
    turn.total = total;
    points = total;
    movesPlayed += 1;
    // Sets the number the next header must show; at 0 the next call ends the game instead.
    remainingMoves -= 1;
    return true;
}

// The value is MovesUsedUp from the start and is set when the record's end is reached, so before
// that, or after an AuditFailure, it tells nothing.
Ending RecordReplay::ending() const { return state_->ending; }
std::int32_t RecordReplay::movesPlayed() const { return state_->movesPlayed; }
std::int32_t RecordReplay::points() const { return state_->points; }
std::int32_t RecordReplay::moveCount() const { return state_->moveCount; }

}  // namespace glimmo::record
