// The cost of a new game against the generator's floor: the raw values of
// xoshiro256** that a game takes (about 2,740 with refill lines of 256: some
// eleven boards of 64 colours, most of them dropped, then 8 lines of 256),
// drawn and summed and nothing else. No game can cost less without changing
// which games a seed gives. Beside it: a game started as VecGame starts one
// (its board, and the stream moved past its refill lines, drawn when first
// needed), and a game with its lines drawn (Game.generate, glimmo gen).
// Run by bench/vec_game_bench.py, or alone:
//   glimmo_new_game_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <cstdint>

#include "gen/game_generator.h"
#include "python/game_stream.h"

namespace {

using glimmo::gen::GameGenerator;
using glimmo::gen::RefillLength;
using glimmo::gen::Xoshiro256StarStar;

constexpr std::uint64_t kSeed = 1;
constexpr RefillLength kLength{256, 256};

// The raw values the first `games` games of the seed take, counted by walking
// a second stream until it stands where the generator does.
std::uint64_t rawValuesPerGame(int games) {
    GameGenerator generator(kSeed, kLength);
    for (int i = 0; i < games; ++i)
        generator.next();
    Xoshiro256StarStar random(kSeed);
    std::uint64_t count = 0;
    while (random.state() != generator.state()) {
        random.next();
        ++count;
    }
    return count / static_cast<std::uint64_t>(games);
}

void generatorFloor(benchmark::State& state) {
    static const std::uint64_t perGame = rawValuesPerGame(2000);
    Xoshiro256StarStar random(kSeed);
    std::uint64_t sum = 0;
    for (auto _ : state) {
        for (std::uint64_t i = 0; i < perGame; ++i)
            sum += random.next();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["raw values"] = static_cast<double>(perGame);
}
BENCHMARK(generatorFloor);

void newGameInVecGame(benchmark::State& state) {
    glimmo::python::GameStream stream(kSeed, kLength);
    for (auto _ : state)
        benchmark::DoNotOptimize(stream.next());
}
BENCHMARK(newGameInVecGame);

void newGameWithLines(benchmark::State& state) {
    GameGenerator generator(kSeed, kLength);
    glimmo::RefillColumns refill;
    for (auto _ : state) {
        benchmark::DoNotOptimize(generator.nextBoard());
        generator.nextRefill(refill, glimmo::kDealtColourCount);
        benchmark::DoNotOptimize(refill);
    }
}
BENCHMARK(newGameWithLines);

}  // namespace
