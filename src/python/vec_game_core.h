#pragma once

// n games stepped together: each step plays one exchange in every game and
// restarts a finished game with the next game of the generator's stream. Plain
// C++ over flat buffers, so that a step needs no interpreter.

#include <cstdint>
#include <optional>
#include <vector>

#include "gen/game_generator.h"
#include "rules/exchanges.h"
#include "rules/position.h"

namespace glimmo::python {

// Where a step writes its results: n entries each (boards 64 bytes each).
struct StepOutput {
    std::uint8_t* boards;       // the boards after the step (a new game's first board)
    double* rewards;            // the move's points
    bool* terminated;           // no valid move left, a move that scored nothing, or an
                                // endless cascade
    bool* truncated;            // the move cap reached
    std::uint8_t* finalBoards;  // the last board of a game that ended at this step
    bool* finished;             // terminated or truncated: finalBoards holds a board
    bool* endlessCascade;       // the move's cascade did not end within the wave bound
};

class VecGameCore {
public:
    // maxSteps 0: no cap. Throws std::invalid_argument for bad lengths.
    VecGameCore(std::size_t count, std::uint64_t seed, gen::RefillLength length,
                std::uint64_t maxSteps);

    std::size_t size() const { return games_.size(); }

    // Restarts every game with the next games of the stream, or of a new stream
    // from `seed`; writes the first boards. The first reset without a seed after
    // construction keeps the games the constructor drew (games 1 to n).
    void reset(std::optional<std::uint64_t> seed, std::uint8_t* boards);

    // moves: n moves, 0-based cells, already checked.
    void step(const std::vector<Move>& moves, const StepOutput& out);

    void writeBoards(std::uint8_t* boards) const;
    // Whether neighbour exchange i makes a triple in game g, at mask[g * 112 + i].
    void writeValidMoveMask(bool* mask) const;

private:
    Position nextGame();

    gen::RefillLength length_;
    gen::GameGenerator generator_;
    std::uint64_t maxSteps_;
    std::vector<Position> games_;
    std::vector<std::uint64_t> steps_;
    bool fresh_ = true;  // no step or reset since construction
};

}  // namespace glimmo::python
