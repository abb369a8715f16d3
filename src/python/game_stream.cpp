#include "python/game_stream.h"

#include <atomic>
#include <thread>
#include <vector>

namespace glimmo::python {
namespace {

// One game of a parallel draw, on cache lines of its own: the thread that
// searched its board and the one that checks its lines each write it once.
struct alignas(64) DrawnGame {
    NewGame game;
    StreamState end;      // where the stream stands after the game's lines
    bool landed = false;  // whether the leap over the lines landed there
};

// What the threads of one parallel draw share.
struct Batch {
    explicit Batch(std::size_t count) : games(count) {}

    std::vector<DrawnGame> games;
    alignas(64) std::atomic<std::size_t> searched{0};  // boards found so far, in order
    alignas(64) std::atomic<std::size_t> claimed{0};   // games taken by a thread to check
};

}  // namespace

GameStream::GameStream(std::uint64_t seed, gen::RefillLength length) : generator_(seed, length) {}

GameStream::GameStream(const StreamState& state, gen::RefillLength length)
    : generator_(state, length) {}

void GameStream::restart(std::uint64_t seed) { generator_ = gen::GameGenerator(seed, length()); }

NewGame GameStream::next() {
    NewGame game;
    game.board = generator_.nextBoard();
    game.linesStart = generator_.state();
    generator_.skipRefill();
    return game;
}

void GameStream::next(std::size_t count, WorkerPool& pool,
                      const std::function<void(std::size_t, const NewGame&)>& place) {
    const gen::RefillLength& lengths = length();
    if (pool.size() == 1 || lengths.minimum != lengths.maximum || count < 2) {
        for (std::size_t j = 0; j < count; ++j)
            place(j, next());
        return;
    }
    if (!leap_)
        leap_ =
            std::make_shared<const gen::XoshiroLeap>(std::uint64_t{lengths.minimum} * kBoardSize);
    nextInParallel(count, pool, place);
}

void GameStream::nextInParallel(std::size_t count, WorkerPool& pool,
                                const std::function<void(std::size_t, const NewGame&)>& place) {
    Batch batch(count);
    const gen::RefillLength length = generator_.length();
    const auto search = [&] {
        gen::GameGenerator boards = generator_;
        for (std::size_t j = 0; j < count; ++j) {
            DrawnGame& drawn = batch.games[j];
            drawn.game.board = boards.nextBoard();
            drawn.game.linesStart = boards.state();
            drawn.end = leap_->apply(drawn.game.linesStart);
            boards = gen::GameGenerator(drawn.end, length);
            batch.searched.store(j + 1, std::memory_order_release);
        }
    };
    const auto check = [&] {
        for (;;) {
            const std::size_t j = batch.claimed.fetch_add(1, std::memory_order_relaxed);
            if (j >= count)
                return;
            while (batch.searched.load(std::memory_order_acquire) <= j)
                std::this_thread::yield();
            DrawnGame& drawn = batch.games[j];
            gen::GameGenerator lines(drawn.game.linesStart, length);
            lines.skipRefill();
            drawn.landed = lines.state() == drawn.end;
            drawn.end = lines.state();
            place(j, drawn.game);
        }
    };
    pool.run([&](unsigned worker) {
        if (worker == 0)
            search();
        check();
    });
    // After a missed leap, the games that follow are drawn again from where the
    // stream really stood.
    for (std::size_t j = 0; j < count; ++j) {
        if (batch.games[j].landed)
            continue;
        generator_ = gen::GameGenerator(batch.games[j].end, length);
        for (std::size_t later = j + 1; later < count; ++later)
            place(later, next());
        return;
    }
    generator_ = gen::GameGenerator(batch.games[count - 1].end, length);
}

RefillColumns GameStream::lines(const StreamState& linesStart) const {
    gen::GameGenerator lines(linesStart, generator_.length());
    RefillColumns refill;
    lines.nextRefill(refill, kDealtColourCount);
    return refill;
}

}  // namespace glimmo::python
