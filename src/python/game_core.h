#pragma once

// One game as the rules play it, without a move count: the board, the refill
// columns with their cursors, the scoring exchanges on the board and a move
// played exactly as the judge plays it.

#include <cstdint>
#include <vector>

#include "rules/board.h"
#include "rules/exchanges.h"

namespace glimmo::python {

// One wave of a move's cascade: the board after its triples were taken away and
// the columns refilled, and the points it scored.
struct Wave {
    Board board;
    std::int32_t points = 0;
};

class GameCore {
public:
    // Only the first kDealtColourCount colours of a refill line are ever dealt,
    // so longer lines are cut there (a cheap copy, the same play).
    GameCore(const Board& board, RefillColumns refill);

    const Board& board() const { return board_; }
    const RefillColumns& refill() const { return refill_; }

    bool hasValidMove() const;
    // The neighbour exchanges that make a triple, in neighbourExchanges() order.
    std::vector<Move> validMoves() const;
    // Whether the exchange of neighbours makes a triple.
    bool makesTriple(const Move& move) const;
    // For each exchange of neighbourExchanges() in order, whether it makes a triple.
    void writeValidMoveMask(bool* mask) const;

    // Plays any exchange (any two cells, 0-based) with its whole cascade and
    // returns the points. A move that scores nothing changes nothing and returns
    // 0; an endless cascade throws RuntimeException with the judge's message and
    // changes nothing either. With `waves`, each scoring wave is appended.
    std::int32_t play(const Move& move, std::vector<Wave>* waves = nullptr);

private:
    Board board_;
    RefillColumns refill_;
};

}  // namespace glimmo::python
