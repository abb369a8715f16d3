#include "python/vec_game_core.h"

#include <algorithm>
#include <span>
#include <utility>

#include "driver/runtime_exception.h"

namespace glimmo::python {
namespace {

// The board's 64 cells, row after row, top row first.
void copyBoard(const Board& board, std::uint8_t* cells) {
    std::copy(board.cells().begin(), board.cells().end(), cells);
}

}  // namespace

VecGameCore::VecGameCore(std::size_t count, std::uint64_t seed, gen::RefillLength length,
                         std::uint64_t maxSteps)
    : length_(length), generator_(seed, length), maxSteps_(maxSteps), steps_(count, 0) {
    games_.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        games_.push_back(nextGame());
}

Position VecGameCore::nextGame() {
    gen::GeneratedGame game = generator_.next();
    return Position(game.board, std::move(game.refill));
}

void VecGameCore::reset(std::optional<std::uint64_t> seed, std::uint8_t* boards) {
    const bool keepGames = fresh_ && !seed;
    fresh_ = false;
    if (seed)
        generator_ = gen::GameGenerator(*seed, length_);
    for (std::size_t i = 0; i < games_.size(); ++i) {
        if (!keepGames)
            games_[i] = nextGame();
        steps_[i] = 0;
    }
    writeBoards(boards);
}

void VecGameCore::step(const std::vector<Move>& moves, const StepOutput& out) {
    fresh_ = false;
    for (std::size_t i = 0; i < games_.size(); ++i) {
        Position& game = games_[i];
        std::int32_t points = 0;
        bool endless = false;
        try {
            points = game.play(moves[i]);
        } catch (const RuntimeException&) {
            endless = true;
        }
        ++steps_[i];
        const bool terminated = points == 0 || !game.hasValidMove();
        const bool truncated = !terminated && maxSteps_ != 0 && steps_[i] >= maxSteps_;
        out.rewards[i] = points;
        out.terminated[i] = terminated;
        out.truncated[i] = truncated;
        out.endlessCascade[i] = endless;
        out.finished[i] = terminated || truncated;
        if (terminated || truncated) {
            copyBoard(game.board(), out.finalBoards + i * kCellCount);
            game = nextGame();
            steps_[i] = 0;
        }
        copyBoard(game.board(), out.boards + i * kCellCount);
    }
}

void VecGameCore::writeBoards(std::uint8_t* boards) const {
    for (std::size_t i = 0; i < games_.size(); ++i)
        copyBoard(games_[i].board(), boards + i * kCellCount);
}

void VecGameCore::writeValidMoveMask(bool* mask) const {
    for (std::size_t g = 0; g < games_.size(); ++g)
        games_[g].writeValidMoveMask(std::span<bool, kNeighbourExchangeCount>(
            mask + g * kNeighbourExchangeCount, kNeighbourExchangeCount));
}

}  // namespace glimmo::python
