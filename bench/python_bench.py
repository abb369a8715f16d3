#!/usr/bin/python3
"""Times the Python module glimmo from Python, side by side in one run: the
cost of calling an empty Python function, Game.play of random valid moves (with
and without a copy first), Game.valid_moves, and VecGame.step for n = 1, 64 and
1024. Each figure is the median of --repeats runs.

    PYTHONPATH=BUILD/python /usr/bin/python3 bench/python_bench.py [--repeats 7]
"""

import argparse
import random
import statistics
import time

import glimmo


def recorded_games(seed, moves_wanted):
    """Generated games, each played with random valid moves to its end: a list
    of (start, moves), and the positions with the move played there."""
    rng = random.Random(seed)
    games, positions = [], []
    index = 0
    while len(positions) < moves_wanted:
        start = glimmo.Game.generate(seed + index)
        index += 1
        game, moves = start.copy(), []
        while True:
            valid = game.valid_moves()
            if not valid:
                break
            move = rng.choice(valid)
            positions.append((game.copy(), move))
            moves.append(move)
            game.play(move)
        games.append((start, moves))
    return games, positions


def per_call(function, calls, repeats):
    """Median seconds per call of function(), which makes `calls` calls."""
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        function()
        times.append((time.perf_counter() - start) / calls)
    return statistics.median(times)


def empty(_move):
    pass


def bench_python_calls(positions, repeats):
    moves = [move for _, move in positions]

    def run():
        for move in moves:
            empty(move)

    return per_call(run, len(moves), repeats)


def bench_play(games, repeats):
    """Replays each recorded game from a copy of its start (one copy per game)."""

    def run():
        for start, moves in games:
            game = start.copy()
            for move in moves:
                game.play(move)

    return per_call(run, sum(len(moves) for _, moves in games), repeats)


def bench_copy_play(positions, repeats):
    def run():
        for game, move in positions:
            game.copy().play(move)

    return per_call(run, len(positions), repeats)


def bench_valid_moves(positions, repeats):
    games = [game for game, _ in positions]

    def run():
        for game in games:
            game.valid_moves()

    return per_call(run, len(games), repeats)


def bench_vec_step(n, steps, repeats):
    """Seconds per environment step of VecGame.step alone, and of the whole loop
    with the actions chosen (first valid exchange from valid_move_mask)."""
    step_times, loop_times = [], []
    for _ in range(repeats):
        vec = glimmo.VecGame(n, 1, max_steps=1000)
        vec.reset()
        in_step = 0.0
        start = time.perf_counter()
        for _ in range(steps):
            actions = glimmo.NEIGHBOUR_EXCHANGES[vec.valid_move_mask().argmax(axis=1)]
            before = time.perf_counter()
            vec.step(actions)
            in_step += time.perf_counter() - before
        loop_times.append((time.perf_counter() - start) / (steps * n))
        step_times.append(in_step / (steps * n))
    return statistics.median(step_times), statistics.median(loop_times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeats", type=int, default=7)
    parser.add_argument("--moves", type=int, default=20000)
    args = parser.parse_args()

    games, positions = recorded_games(1, args.moves)
    call = bench_python_calls(positions, args.repeats)
    play = bench_play(games, args.repeats)
    copy_play = bench_copy_play(positions, args.repeats)
    valid = bench_valid_moves(positions, args.repeats)
    rows = [
        ("empty Python function call f(move)", call),
        (f"game.play(move), {len(games)} games of random valid moves", play),
        ("game.copy().play(move), random valid moves", copy_play),
        ("game.valid_moves()", valid),
    ]
    print(f"{'case':58} {'median':>10} {'per second':>12} {'x empty call':>12}")
    for name, seconds in rows:
        print(f"{name:58} {seconds * 1e9:8.0f} ns {1 / seconds:12,.0f} {seconds / call:12.1f}")
    for n, steps in ((1, 20000), (64, 2000), (1024, 200)):
        step, loop = bench_vec_step(n, steps, args.repeats)
        print(f"{'VecGame.step, n = ' + str(n) + ', per environment step':58} {step * 1e9:8.0f} ns "
              f"{1 / step:12,.0f} {step / call:12.1f}")
        print(f"{'  with the actions chosen from valid_move_mask':58} {loop * 1e9:8.0f} ns "
              f"{1 / loop:12,.0f} {loop / call:12.1f}")


if __name__ == "__main__":
    main()
