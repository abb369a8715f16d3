/*
 * Steps many games at once over a pool of threads. A step first plays each game's move in parallel
 * and marks the games to restart, then gives these new games from the one shared stream, in order
 * of their index. A new game keeps only its board and its place in the stream; its refill lines
 * are drawn when a move first scores. Results go straight into the caller's arrays, at offsets
 * fixed by the game's index.
 */
#include "python/vec_game_core.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <span>
#include <utility>

#include "driver/runtime_exception.h"

namespace glimmo::python {
namespace {

// The board's 64 cells, row after row, top row first.
void copyBoard(const Board& board, std::uint8_t* cells) {
    std::copy(board.cells().begin(), board.cells().end(), cells);
}

void writeMask(const Position& position, std::uint8_t* mask) {
    // bool and the 0 or 1 of an int8 are the same byte.
    position.writeValidMoveMask(std::span<bool, kNeighbourExchangeCount>(
        reinterpret_cast<bool*>(mask), kNeighbourExchangeCount));
}

// The games of a step are taken by the workers a few at a time, so that a
// worker whose games cost more (drawing refill lines) takes fewer.
constexpr std::size_t kGamesTaken = 16;

}  // namespace

VecGameCore::VecGameCore(std::size_t count, GameStream stream, std::uint64_t maxSteps,
                         AutoresetMode mode, unsigned threads)
    : stream_(std::move(stream)), maxSteps_(maxSteps), mode_(mode), threads_(threads) {
    slots_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The slot must exist before startGame fills it. Boards are drawn one after another on the
        // calling thread, so no pool is needed yet.
        slots_.push_back(GameSlot{Position(Board{}, RefillColumns{}), std::nullopt, 0, false});
        startGame(i, stream_.next());
    }
}

// Takes over games as they stand, without drawing from the stream.
VecGameCore::VecGameCore(std::vector<GameSlot> slots, GameStream stream, std::uint64_t maxSteps,
                         AutoresetMode mode, unsigned threads, bool fresh)
    : stream_(std::move(stream)),
      maxSteps_(maxSteps),
      mode_(mode),
      threads_(threads),
      slots_(std::move(slots)),
      fresh_(fresh) {}

// Makes the pool on first use and again after a fork, which shows in a changed process id.
WorkerPool& VecGameCore::pool() {
    const long process = static_cast<long>(::getpid());
    if (!pool_ || poolProcess_ != process) {
        // A process forked from the one that made the pool has none of its
        // threads: the old pool cannot be joined there and is left as it is.
        if (pool_)
            static_cast<void>(pool_.release());
        pool_ = std::make_unique<WorkerPool>(threads_);
        poolProcess_ = process;
    }
    return *pool_;
}

void VecGameCore::startGame(std::size_t game, const NewGame& newGame) {
    GameSlot& slot = slots_[game];
    // The refill is left empty, so this position must not be played before drawLinesOf has
    // replaced it.
    slot.position = Position(newGame.board, RefillColumns{});
    slot.undrawnLines = newGame.linesStart;
    slot.steps = 0;
    slot.awaitsRestart = false;
}

// Needs undrawnLines to be set. Workers may call it at the same time for different slots, as
// stream_.lines() works on a generator of its own and leaves the stream alone.
void VecGameCore::drawLinesOf(GameSlot& slot) const {
    slot.position = Position(slot.position.board(), stream_.lines(*slot.undrawnLines));
    slot.undrawnLines.reset();
}

RefillColumns VecGameCore::refillOf(std::size_t game) const {
    const GameSlot& slot = slots_[game];
    return slot.undrawnLines ? stream_.lines(*slot.undrawnLines) : slot.position.refill();
}

void VecGameCore::reset(std::optional<std::uint64_t> seed, const bool* mask, std::uint8_t* boards) {
    // The first plain reset of new games keeps them, as drawing all of them again would waste the
    // boards just found.
    const bool keepGames = fresh_ && !seed && mask == nullptr;
    fresh_ = false;
    if (seed)
        stream_.restart(*seed);
    if (!keepGames) {
        std::vector<unsigned char> restart(size(), 1);
        if (mask != nullptr)
            std::copy(mask, mask + size(), restart.begin());
        // No output pointers are needed, since writeBoards below copies every board, restarted or
        // not.
        restartGames(restart, nullptr, nullptr);
    }
    writeBoards(boards);
}

void VecGameCore::step(const std::vector<Move>& moves, const StepOutput& out) {
    fresh_ = false;
    const std::size_t n = size();
    // Bytes and not vector<bool>, whose entries share words: several workers write neighbouring
    // entries at once.
    std::vector<unsigned char> restart(n, 0);
    std::atomic<std::size_t> taken{0};
    pool().run([&](unsigned) {
        for (;;) {
            // With 40 games the ranges start at 0, 16 and 32, the last cut to 8 games; a worker
            // that gets 48 stops.
            const std::size_t first = taken.fetch_add(kGamesTaken, std::memory_order_relaxed);
            if (first >= n)
                return;
            playGames(first, std::min(n, first + kGamesTaken), moves, out, restart);
        }
    });
    // Runs after all workers are done, so which game gets which board does not depend on the
    // number of threads.
    restartGames(restart, out.boards, out.actionMasks);
}

void VecGameCore::playGames(std::size_t first, std::size_t last, const std::vector<Move>& moves,
                            const StepOutput& out, std::vector<unsigned char>& restart) {
    for (std::size_t i = first; i < last; ++i) {
        if (slots_[i].awaitsRestart) {
            // In next-step mode a game that ended in the step before only restarts now: its move
            // is ignored and its reward is 0.
            restart[i] = 1;
            out.rewards[i] = 0;
            out.terminated[i] = out.truncated[i] = out.endlessCascade[i] = false;
        } else {
            playStep(i, moves[i], out);
            restart[i] =
                mode_ == AutoresetMode::sameStep && (out.terminated[i] || out.truncated[i]);
        }
        out.startedAgain[i] = restart[i] != 0;
    }
}

void VecGameCore::playStep(std::size_t game, const Move& move, const StepOutput& out) {
    GameSlot& slot = slots_[game];
    // Between moves the board holds no triple: a move scores, and deals stones,
    // exactly when it makes one. A move that does not changes nothing.
    Board exchanged = slot.position.board();
    // Tried on a copy, so the slot's board stays as it was if the move does not score.
    const bool scores = exchangeMakesTriple(exchanged, move);
    if (scores && slot.undrawnLines)
        drawLinesOf(slot);
    std::int32_t points = 0;
    bool endless = false;
    try {
        if (scores)
            points = slot.position.play(move);
    } catch (const RuntimeException&) {
        // The throw skips the assignment, so points stays 0 and the game counts as terminated
        // below.
        endless = true;
    }
    ++slot.steps;
    const bool terminated = points == 0 || !slot.position.hasValidMove();
    // A limit of 0 means none. With a limit of 100, the 100th step truncates the game unless it
    // terminates it.
    const bool truncated = !terminated && maxSteps_ != 0 && slot.steps >= maxSteps_;
    out.rewards[game] = points;
    out.terminated[game] = terminated;
    out.truncated[game] = truncated;
    out.endlessCascade[game] = endless;
    std::uint8_t* board = out.boards + game * kCellCount;
    copyBoard(slot.position.board(), board);
    if (terminated || truncated) {
        if (mode_ == AutoresetMode::sameStep) {
            // In same-step mode finalBoards must not be null. The last board is saved here because
            // the restart overwrites it in out.boards.
            std::copy(board, board + kCellCount, out.finalBoards + game * kCellCount);
            return;  // restarted below: the new board and its mask come then
        }
        // In disabled mode the slot is not marked, and the next step plays its move on the same
        // board.
        slot.awaitsRestart = mode_ == AutoresetMode::nextStep;
    }
    if (out.actionMasks != nullptr)
        writeMask(slot.position, out.actionMasks + game * kNeighbourExchangeCount);
}

void VecGameCore::restartGames(const std::vector<unsigned char>& restart, std::uint8_t* boards,
                               std::uint8_t* actionMasks) {
    // Maps the stream's order to slots: marks 0, 1, 0, 1 give games {1, 3}, so the first new game
    // goes to slot 1 and the second to slot 3.
    std::vector<std::size_t> games;
    for (std::size_t i = 0; i < restart.size(); ++i) {
        if (restart[i] != 0)
            games.push_back(i);
    }
    // The callback may run on several threads, and twice for the same j. It touches only its own
    // game's slot and rows and sets them completely, so the later call simply replaces the earlier
    // one.
    stream_.next(games.size(), pool(), [&](std::size_t j, const NewGame& newGame) {
        const std::size_t game = games[j];
        startGame(game, newGame);
        if (boards != nullptr)
            copyBoard(newGame.board, boards + game * kCellCount);
        if (actionMasks != nullptr)
            writeMask(slots_[game].position, actionMasks + game * kNeighbourExchangeCount);
    });
}

void VecGameCore::writeBoards(std::uint8_t* boards) const {
    for (std::size_t i = 0; i < slots_.size(); ++i)
        copyBoard(slots_[i].position.board(), boards + i * kCellCount);
}

// Needs only the boards, so it works for games whose refill lines are still undrawn.
void VecGameCore::writeValidMoveMask(std::uint8_t* mask) const {
    for (std::size_t g = 0; g < slots_.size(); ++g)
        writeMask(slots_[g].position, mask + g * kNeighbourExchangeCount);
}

}  // namespace glimmo::python
