#include "python/game_core.h"

#include <array>
#include <utility>

#include "driver/runtime_exception.h"
#include "rules/exchanges.h"
#include "rules/resolve.h"
#include "rules/valid_move.h"

namespace glimmo::python {
namespace {

std::array<std::uint8_t, kBoardSize> cursorsOf(const RefillColumns& refill) {
    std::array<std::uint8_t, kBoardSize> cursors{};
    for (int c = 0; c < kBoardSize; ++c)
        cursors[c] = refill[c].cursor;
    return cursors;
}

void restoreCursors(RefillColumns& refill, const std::array<std::uint8_t, kBoardSize>& cursors) {
    for (int c = 0; c < kBoardSize; ++c)
        refill[c].cursor = cursors[c];
}

}  // namespace

GameCore::GameCore(const Board& board, RefillColumns refill)
    : board_(board), refill_(std::move(refill)) {
    for (RefillColumn& column : refill_) {
        if (column.sequence.size() > static_cast<std::size_t>(kDealtColourCount))
            column.sequence.resize(kDealtColourCount);
    }
}

bool GameCore::hasValidMove() const { return glimmo::hasValidMove(board_); }

// The board holds no triple between moves, so an exchange scores exactly when
// one of its two stones lands in a triple.
bool GameCore::makesTriple(const Move& move) const {
    Board board = board_;
    return exchangeMakesTriple(board, move);
}

std::vector<Move> GameCore::validMoves() const {
    std::vector<Move> moves;
    Board board = board_;
    for (const Move& move : neighbourExchanges()) {
        if (exchangeMakesTriple(board, move))
            moves.push_back(move);
    }
    return moves;
}

void GameCore::writeValidMoveMask(bool* mask) const {
    Board board = board_;
    for (const Move& move : neighbourExchanges())
        *mask++ = exchangeMakesTriple(board, move);
}

// Plays the move as the judge does, keeping each wave's board when asked; a move
// that scores nothing or never ends its cascade leaves the game as it was.
std::int32_t GameCore::play(const Move& move, std::vector<Wave>* waves) {
    const Board before = board_;
    const auto cursors = cursorsOf(refill_);
    const std::size_t firstWave = waves != nullptr ? waves->size() : 0;
    const auto keepWave = [waves](const MarkGrid&, std::int32_t points, const Board& after) {
        if (waves != nullptr)
            waves->push_back(Wave{after, points});
    };
    try {
        const std::int32_t points =
            resolveMoveWaveByWave(board_, refill_, move, kMaxWaves, keepWave);
        if (points == 0)
            board_ = before;  // the exchange stays in place otherwise
        return points;
    } catch (...) {
        board_ = before;
        restoreCursors(refill_, cursors);
        if (waves != nullptr)
            waves->resize(firstWave);
        throw;
    }
}

}  // namespace glimmo::python
