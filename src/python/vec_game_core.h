#pragma once

// n games stepped together: each step plays one exchange in every game, and
// finished games start again with the next games of one generator stream, in
// game-index order, when the autoreset mode says. Plain C++ over flat buffers,
// so that a step needs no interpreter; the games of a step are shared out over
// a pool's threads, with the same results as on one.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "gen/game_generator.h"
#include "python/game_stream.h"
#include "python/worker_pool.h"
#include "rules/exchanges.h"
#include "rules/position.h"

namespace glimmo::python {

// When a finished game starts again:
// - nextStep: at the step after the one that ended it, instead of playing the
//   action; that step gives the new board, reward 0, neither ending flag;
// - sameStep: at once, the step giving the new board and the last one apart;
// - disabled: only when reset() names it.
enum class AutoresetMode { nextStep, sameStep, disabled };

// Where a step writes its results: n entries each (boards 64 bytes each).
struct StepOutput {
    std::uint8_t* boards;       // the boards after the step
    double* rewards;            // the move's points
    bool* terminated;           // no valid move left, a move that scored nothing, or an
                                // endless cascade
    bool* truncated;            // the move cap reached
    bool* endlessCascade;       // the move's cascade did not end within the wave bound
    bool* startedAgain;         // the game started again at this step: after it ended
                                // at the last one (next-step mode) or at this one
    std::uint8_t* finalBoards;  // same-step mode: the last board of a game that ended
    std::uint8_t* actionMasks;  // n x 112 0 or 1 (valid moves of the boards after the
                                // step), or null for none
};

// One game as the vector keeps it.
struct GameSlot {
    Position position;
    // Until the game's first move that scores, its refill lines are not drawn
    // (the position's lines are empty): the stream's state where they start.
    std::optional<StreamState> undrawnLines;
    std::uint64_t steps = 0;     // moves played since the game started
    bool awaitsRestart = false;  // next-step mode: ended at the last step
};

class VecGameCore {
public:
    // maxSteps 0: no cap. threads: the pool's size (at least 1).
    VecGameCore(std::size_t count, GameStream stream, std::uint64_t maxSteps, AutoresetMode mode,
                unsigned threads);
    // A vector as state() and slots() describe it.
    VecGameCore(std::vector<GameSlot> slots, GameStream stream, std::uint64_t maxSteps,
                AutoresetMode mode, unsigned threads, bool fresh);

    std::size_t size() const { return slots_.size(); }
    AutoresetMode mode() const { return mode_; }
    std::uint64_t maxSteps() const { return maxSteps_; }
    unsigned threads() const { return threads_; }
    bool fresh() const { return fresh_; }
    const GameStream& stream() const { return stream_; }
    const std::vector<GameSlot>& slots() const { return slots_; }

    // Restarts the games of `mask` (all when null) with the next games of the
    // stream, or of a new stream from `seed`, in game-index order; writes every
    // current board. The first reset after construction without a seed or a
    // mask keeps the games the constructor drew (games 1 to n).
    void reset(std::optional<std::uint64_t> seed, const bool* mask, std::uint8_t* boards);

    // moves: n moves, 0-based cells, already checked.
    void step(const std::vector<Move>& moves, const StepOutput& out);

    void writeBoards(std::uint8_t* boards) const;
    // Whether neighbour exchange i makes a triple in game g, as 0 or 1 at
    // mask[g * 112 + i].
    void writeValidMoveMask(std::uint8_t* mask) const;

    // The game's refill lines, drawn if they are not yet.
    RefillColumns refillOf(std::size_t game) const;

private:
    WorkerPool& pool();
    void startGame(std::size_t game, const NewGame& newGame);
    // Plays games first to last - 1, or marks in `restart` those that start again.
    void playGames(std::size_t first, std::size_t last, const std::vector<Move>& moves,
                   const StepOutput& out, std::vector<unsigned char>& restart);
    void playStep(std::size_t game, const Move& move, const StepOutput& out);
    void drawLinesOf(GameSlot& slot) const;
    // Restarts the games whose flag is set, in index order, on the pool.
    void restartGames(const std::vector<unsigned char>& restart, std::uint8_t* boards,
                      std::uint8_t* actionMasks);

    GameStream stream_;
    std::uint64_t maxSteps_;
    AutoresetMode mode_;
    unsigned threads_;
    std::vector<GameSlot> slots_;
    bool fresh_ = true;  // no step or reset since construction
    std::unique_ptr<WorkerPool> pool_;
    long poolProcess_ = 0;  // the process that made the pool
};

}  // namespace glimmo::python
