#pragma once

// The games of one generator stream as VecGame restarts them, handed out in
// the stream's order. A new game is its board and the place in the stream
// where its refill lines start: the lines are drawn only when the game first
// needs them (many games end at their first move), while the stream moves on
// past them at once, at the cost of its raw values alone.
//
// Many games at once are shared out over a pool's threads: one thread searches
// the boards one after another and leaps over each game's refill lines, whose
// raw values it counts from their fixed length; every thread walks through the
// lines of some games to check that the stream lands where the leap did. It
// does unless a raw value in them was rejected and drawn again (about once in
// 2^51 games); the games after such a one are then drawn again in order, so
// that the games are always those of one thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "gen/game_generator.h"
#include "gen/random_leap.h"
#include "python/worker_pool.h"
#include "rules/board.h"

namespace glimmo::python {

using StreamState = gen::Xoshiro256StarStar::State;

struct NewGame {
    Board board;
    StreamState linesStart;  // the stream's state before the game's refill lines
};

class GameStream {
public:
    // Throws std::invalid_argument for bad lengths or state words that are all 0.
    GameStream(std::uint64_t seed, gen::RefillLength length);
    GameStream(const StreamState& state, gen::RefillLength length);

    // Starts the stream of another seed, with the same lengths.
    void restart(std::uint64_t seed);

    NewGame next();

    // The next `count` games: place(j, game) for game j (from 0), called on any
    // of the pool's threads, once for each j or, after a leap that missed, again
    // for the games that follow it (the later call holds the right game).
    void next(std::size_t count, WorkerPool& pool,
              const std::function<void(std::size_t, const NewGame&)>& place);

    // A game's refill lines, each cut to the colours its cursor can reach.
    RefillColumns lines(const StreamState& linesStart) const;

    const StreamState& state() const { return generator_.state(); }
    const gen::RefillLength& length() const { return generator_.length(); }

private:
    void nextInParallel(std::size_t count, WorkerPool& pool,
                        const std::function<void(std::size_t, const NewGame&)>& place);

    gen::GameGenerator generator_;
    // Over one game's refill lines, where they all have one length: made when
    // games are first drawn on several threads (it takes about a millisecond),
    // then kept.
    std::shared_ptr<const gen::XoshiroLeap> leap_;
};

}  // namespace glimmo::python
