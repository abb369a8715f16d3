// Speed of the game rules: the valid-move search, move resolution and dealing a
// refill stone. Run with
//   glimmo_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
// and compare the medians (see bench/README.md).

#include <benchmark/benchmark.h>

#include "rules/board.h"
#include "rules/resolve.h"
#include "rules/rules_test_support.h"
#include "rules/valid_move.h"
#include "rules/valid_move_oracle.h"

namespace {

using glimmo::Board;
using glimmo::Move;
using glimmo::RefillColumns;
using glimmo::test_support::boardFromRows;
using glimmo::test_support::columnsFromDigits;

// Triple-free, and no exchange of neighbours completes a triple: every search
// has to test all 112 exchanges.
Board boardWithoutValidMove() {
    return boardFromRows({"12341234", "23412341", "34123412", "41234123", "12341234", "23412341",
                          "34123412", "41234123"});
}

// A mid-game board: triple-free, with two valid moves, the exchange of cells
// (1,4) and (1,5) and that of cells (6,6) and (7,6).
Board typicalBoard() {
    return boardFromRows({"15263415", "26314526", "51632451", "63245163", "14356214", "25461325",
                          "36124436", "41532541"});
}

// One valid-move search, by the given function, on the given board. The
// readable pattern scan that the tests hold as the oracle is timed beside the
// fast search on the same boards.
template <bool (*search)(const Board&), Board (*makeBoard)()>
void searchValidMove(benchmark::State& state) {
    const Board board = makeBoard();
    for (auto _ : state) {
        benchmark::DoNotOptimize(board);
        benchmark::DoNotOptimize(search(board));
    }
}
BENCHMARK(searchValidMove<glimmo::hasValidMove, boardWithoutValidMove>)
    ->Name("BM_hasValidMoveFullScan");
BENCHMARK(searchValidMove<glimmo::oracle::hasValidMove, boardWithoutValidMove>)
    ->Name("BM_hasValidMoveFullScanPatternOracle");
BENCHMARK(searchValidMove<glimmo::hasValidMove, typicalBoard>)->Name("BM_hasValidMoveTypical");
BENCHMARK(searchValidMove<glimmo::oracle::hasValidMove, typicalBoard>)
    ->Name("BM_hasValidMoveTypicalPatternOracle");

// Resolves the move from the same starting state every iteration: the board is
// copied back and the cursors set to 0 inside the timed loop (the sequences
// never change), so that copy is part of the time.
void resolveFromTheSameStart(benchmark::State& state, const Board& start, RefillColumns& refill,
                             const Move& move) {
    Board board;
    for (auto _ : state) {
        board = start;
        for (glimmo::RefillColumn& column : refill) {
            column.cursor = 0;
        }
        benchmark::DoNotOptimize(glimmo::resolveMove(board, refill, move));
    }
}

// Three waves, 6 points. Every iteration restores the starting board and the
// eight cursors by copying them back (the refill sequences never change, so only
// the cursors need restoring); the copy of 64 bytes and 8 cursors is included
// in the time.
void BM_resolveMoveWorkedExample(benchmark::State& state) {
    const Board start = boardFromRows({"12341234", "23412341", "34166412", "41234123", "12341234",
                                       "23512341", "34523412", "41254123"});
    RefillColumns refill = columnsFromDigits({"12345612", "23456123", "65432165", "12345612",
                                              "23456123", "34561234", "45612345", "56123456"});
    const Move move{2, 7, 3, 7};
    resolveFromTheSameStart(state, start, refill, move);
}
BENCHMARK(BM_resolveMoveWorkedExample);

// A cascade of 80 scoring waves and 240 points (and an 81st wave that finds
// nothing), from the same starting state every iteration: the board is copied
// back and the cursors set to 0, inside the timed loop. After the exchange column
// 0 holds three 1s at its top and its sequence deals 1s until the 80th wave.
void BM_resolveMoveLongCascade(benchmark::State& state) {
    const Board start = glimmo::test_support::longCascadeBoard();
    RefillColumns refill = glimmo::test_support::longCascadeRefill();
    const Move move = glimmo::test_support::kLongCascadeMove;
    resolveFromTheSameStart(state, start, refill, move);
}
BENCHMARK(BM_resolveMoveLongCascade);

void BM_takeStone(benchmark::State& state) {
    glimmo::RefillColumn column = glimmo::test_support::columnFromDigits("1234561234");
    for (auto _ : state) {
        benchmark::DoNotOptimize(glimmo::takeStone(column));
    }
}
BENCHMARK(BM_takeStone);

}  // namespace
