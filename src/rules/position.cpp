/*
 * Keeps a board with its refill columns and plays moves on them so that a move either scores or
 * changes nothing. Valid moves are found by trying neighbour exchanges on a copy of the board,
 * while play works on the real state and puts it back from a snapshot where needed.
 */
#include "rules/position.h"

#include <array>
#include <utility>

#include "rules/resolve.h"
#include "rules/valid_move.h"

namespace glimmo {

namespace {

using RefillCursors = std::array<std::uint8_t, kBoardSize>;

// The cursors are all that dealing stones changes in the columns, so saving these 8 bytes spares a
// copy of the sequences.
RefillCursors cursorsOf(const RefillColumns& refill) {
    RefillCursors cursors{};
    for (int c = 0; c < kBoardSize; ++c) {
        cursors[c] = refill[c].cursor;
    }
    return cursors;
}

void restoreCursors(RefillColumns& refill, const RefillCursors& cursors) {
    for (int c = 0; c < kBoardSize; ++c) {
        refill[c].cursor = cursors[c];
    }
}

}  // namespace

void keepDealtColoursOnly(RefillColumns& refill) {
    for (RefillColumn& column : refill) {
        if (column.sequence.size() > static_cast<std::size_t>(kDealtColourCount)) {
            column.sequence.resize(kDealtColourCount);
        }
    }
}

Position::Position(const Board& board, RefillColumns refill)
    : board_(board), refill_(std::move(refill)) {
    keepDealtColoursOnly(refill_);
}

// The qualified name reaches the free function; unqualified, the member would find itself.
bool Position::hasValidMove() const { return glimmo::hasValidMove(board_); }

std::vector<Move> Position::validMoves() const {
    std::vector<Move> moves;
    // The trial needs a board it can write to. One copy serves the whole loop, because each trial
    // leaves it as it was.
    Board board = board_;
    for (const Move& move : neighbourExchanges()) {
        if (exchangeMakesTriple(board, move)) {
            moves.push_back(move);
        }
    }
    return moves;
}

void Position::writeValidMoveMask(std::span<bool, kNeighbourExchangeCount> mask) const {
    Board board = board_;
    bool* scores = mask.data();
    for (const Move& move : neighbourExchanges()) {
        *scores++ = exchangeMakesTriple(board, move);
    }
}

std::int32_t Position::play(const Move& move, std::vector<PlayedWave>* waves) {
    const Board before = board_;
    const RefillCursors cursors = cursorsOf(refill_);
    const std::size_t wavesBefore = waves != nullptr ? waves->size() : 0;
    // Called only for waves that scored, after the refill, so `after` is the board the next wave
    // starts from.
    const auto keepWave = [waves](const MarkGrid&, std::int32_t points, const Board& after) {
        if (waves != nullptr) {
            waves->push_back(PlayedWave{after, points});
        }
    };
    try {
        const std::int32_t points =
            resolveMoveWaveByWave(board_, refill_, move, kMaxWaves, keepWave);
        // No points means that no wave collapsed and no stone was dealt, so the cursors need no
        // restoring.
        if (points == 0) {
            board_ = before;  // the resolution leaves a scoreless exchange in place
        }
        return points;
    } catch (...) {
        board_ = before;
        restoreCursors(refill_, cursors);
        if (waves != nullptr) {
            // Drops only the waves this call added; those the caller already had stay.
            waves->resize(wavesBefore);
        }
        throw;
    }
}

}  // namespace glimmo
