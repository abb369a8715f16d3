#include "python/game_stream.h"

#include <atomic>
#include <thread>
#include <vector>

namespace glimmo::python {
namespace {

std::optional<gen::XoshiroLeap> lineLeap(const gen::RefillLength& length) {
    if (length.minimum != length.maximum)
        return std::nullopt;
    return gen::XoshiroLeap(std::uint64_t{length.minimum} * kBoardSize);
}

// What the threads of one parallel draw share.
struct Batch {
    explicit Batch(std::size_t count) : games(count), ends(count), landed(count) {}

    std::vector<NewGame> games;
    std::vector<StreamState> ends;         // where the stream stands after game j's lines
    std::vector<unsigned char> landed;     // whether the leap over game j's lines landed there
    std::atomic<std::size_t> searched{0};  // boards found so far, in order
    std::atomic<std::size_t> claimed{0};   // games taken by a thread to check
};

}  // namespace

GameStream::GameStream(std::uint64_t seed, gen::RefillLength length)
    : generator_(seed, length), leap_(lineLeap(length)) {}

GameStream::GameStream(const StreamState& state, gen::RefillLength length)
    : generator_(state, length), leap_(lineLeap(length)) {}

NewGame GameStream::next() {
    NewGame game;
    game.board = generator_.nextBoard();
    game.linesStart = generator_.state();
    generator_.skipRefill();
    return game;
}

void GameStream::next(std::size_t count, WorkerPool& pool,
                      const std::function<void(std::size_t, const NewGame&)>& place) {
    if (pool.size() == 1 || !leap_ || count < 2) {
        for (std::size_t j = 0; j < count; ++j)
            place(j, next());
        return;
    }
    nextInParallel(count, pool, place);
}

void GameStream::nextInParallel(std::size_t count, WorkerPool& pool,
                                const std::function<void(std::size_t, const NewGame&)>& place) {
    Batch batch(count);
    const gen::RefillLength length = generator_.length();
    const auto search = [&] {
        gen::GameGenerator boards = generator_;
        for (std::size_t j = 0; j < count; ++j) {
            NewGame& game = batch.games[j];
            game.board = boards.nextBoard();
            game.linesStart = boards.state();
            batch.ends[j] = leap_->apply(game.linesStart);
            boards = gen::GameGenerator(batch.ends[j], length);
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
            gen::GameGenerator lines(batch.games[j].linesStart, length);
            lines.skipRefill();
            batch.landed[j] = lines.state() == batch.ends[j];
            batch.ends[j] = lines.state();
            place(j, batch.games[j]);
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
        if (batch.landed[j])
            continue;
        generator_ = gen::GameGenerator(batch.ends[j], length);
        for (std::size_t later = j + 1; later < count; ++later)
            place(later, next());
        return;
    }
    generator_ = gen::GameGenerator(batch.ends[count - 1], length);
}

RefillColumns GameStream::lines(const StreamState& linesStart) const {
    gen::GameGenerator lines(linesStart, generator_.length());
    RefillColumns refill;
    lines.nextRefill(refill, kDealtColourCount);
    return refill;
}

}  // namespace glimmo::python
