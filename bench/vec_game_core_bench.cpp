// VecGame's step in C++ alone, without Python: 1024 games of random exchange
// indices (most score nothing, so most steps end a game and start the next,
// same-step autoreset) on 1 and 2 threads, wall-clock time per step. Beside
// bench/vec_game_bench.py's steps from Python, it shows what the interpreter's
// part of a step (arrays, infos) takes from the second thread's gain.
// Run by bench/vec_game_bench.py, or alone:
//   glimmo_vec_game_core_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "python/vec_game_core.h"

namespace {

using namespace glimmo;
using namespace glimmo::python;

constexpr std::size_t kGames = 1024;

void randomSteps(benchmark::State& state) {
    VecGameCore core(kGames, GameStream(1, {256, 256}), 1000, AutoresetMode::sameStep,
                     static_cast<unsigned>(state.range(0)));
    std::vector<std::uint8_t> boards(kGames * kCellCount);
    std::vector<std::uint8_t> finalBoards(kGames * kCellCount);
    std::vector<double> rewards(kGames);
    std::vector<std::unique_ptr<bool[]>> flags;
    for (int i = 0; i < 4; ++i)
        flags.emplace_back(new bool[kGames]);
    const StepOutput out{boards.data(),  rewards.data(), flags[0].get(),     flags[1].get(),
                         flags[2].get(), flags[3].get(), finalBoards.data(), nullptr};
    std::mt19937 random(1);
    std::vector<Move> moves(kGames);
    for (auto _ : state) {
        state.PauseTiming();
        for (Move& move : moves)
            move = neighbourExchanges()[random() % kNeighbourExchangeCount];
        state.ResumeTiming();
        core.step(moves, out);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kGames));
}
BENCHMARK(randomSteps)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
