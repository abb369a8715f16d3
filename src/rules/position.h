#pragma once

// A game between two moves as the rules see it, without a move count: the board
// and the refill columns with their cursors. A move is played with its whole
// cascade, exactly as the judge plays it, except that a move which scores
// nothing or never ends its cascade leaves the position as it was.

#include <cstdint>
#include <span>
#include <vector>

#include "rules/board.h"
#include "rules/exchanges.h"

namespace glimmo {

// One scoring wave of a played move: the board once its triples were taken away
// and the columns refilled, and the points the wave scored.
struct PlayedWave {
    Board board;
    std::int32_t points = 0;
};

// Cuts every refill line to the kDealtColourCount colours that its cursor can
// reach: a cheaper copy of the same game.
void keepDealtColoursOnly(RefillColumns& refill);

class Position {
public:
    // The refill lines are cut with keepDealtColoursOnly.
    Position(const Board& board, RefillColumns refill);

    const Board& board() const { return board_; }
    const RefillColumns& refill() const { return refill_; }

    // Whether some exchange of neighbours scores.
    bool hasValidMove() const;
    // The neighbour exchanges that score, in neighbourExchanges() order.
    std::vector<Move> validMoves() const;
    // For each exchange of neighbourExchanges() in order, whether it scores.
    void writeValidMoveMask(std::span<bool, kNeighbourExchangeCount> mask) const;

    // Plays the exchange of any two cells (0-based) with its whole cascade and
    // returns its points. A move that scores nothing returns 0 and changes
    // nothing. A cascade that does not end within kMaxWaves waves throws
    // RuntimeException with the judge's message and changes nothing either.
    // With `waves`, each scoring wave is appended to it (nothing on a throw).
    std::int32_t play(const Move& move, std::vector<PlayedWave>* waves = nullptr);

private:
    Board board_;
    RefillColumns refill_;
};

}  // namespace glimmo
