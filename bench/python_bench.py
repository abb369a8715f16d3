#!/usr/bin/python3
"""Times the Python module glimmo from Python, side by side in one run: the
cost of calling an empty Python function, Game.play of random valid moves (with
and without a copy first), Game.valid_moves, and VecGame.step for n = 1, 64 and
1024. Times are the thread's CPU time (the machine is shared: wall time there
measures the neighbours); every repeat runs all cases one after another, and each
figure is the median over --repeats repeats, the ratio to the empty call taken
within each repeat.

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


def per_call(function, calls):
    """CPU seconds per call of function(), which makes `calls` calls."""
    start = time.thread_time()
    function()
    return (time.thread_time() - start) / calls


def empty(_move):
    pass


def bench_python_calls(positions):
    moves = [move for _, move in positions]

    def run():
        for move in moves:
            empty(move)

    return per_call(run, len(moves))


def bench_play(games):
    """Replays each recorded game from a copy of its start (one copy per game)."""

    def run():
        for start, moves in games:
            game = start.copy()
            for move in moves:
                game.play(move)

    return per_call(run, sum(len(moves) for _, moves in games))


def bench_copy_play(positions):
    def run():
        for game, move in positions:
            game.copy().play(move)

    return per_call(run, len(positions))


def bench_valid_moves(positions):
    games = [game for game, _ in positions]

    def run():
        for game in games:
            game.valid_moves()

    return per_call(run, len(games))


def bench_vec_step(n, steps):
    """CPU seconds per environment step of VecGame.step alone, and of the whole
    loop with the actions chosen (first valid exchange from valid_move_mask)."""
    vec = glimmo.VecGame(n, 1, max_steps=1000, autoreset_mode="same_step")
    vec.reset()
    in_step = 0.0
    start = time.thread_time()
    for _ in range(steps):
        actions = glimmo.NEIGHBOUR_EXCHANGES[vec.valid_move_mask().argmax(axis=1)]
        before = time.thread_time()
        vec.step(actions)
        in_step += time.thread_time() - before
    return in_step / (steps * n), (time.thread_time() - start) / (steps * n)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeats", type=int, default=7)
    parser.add_argument("--moves", type=int, default=20000)
    args = parser.parse_args()

    games, positions = recorded_games(1, args.moves)
    moves_played = sum(len(moves) for _, moves in games)
    names = [
        "empty Python function call f(move)",
        f"game.play(move): {len(games)} games, {moves_played} random valid moves",
        "game.copy().play(move), the same positions and moves",
        "game.valid_moves(), the same positions",
    ]
    vec_cases = ((1, 20000), (64, 1000), (1024, 100))
    for n, _ in vec_cases:
        names.append(f"VecGame.step, n = {n}, per environment step")
        names.append(f"  n = {n} with valid_move_mask and choosing the actions")
    samples = {name: [] for name in names}
    for _ in range(args.repeats):
        figures = [
            bench_python_calls(positions),
            bench_play(games),
            bench_copy_play(positions),
            bench_valid_moves(positions),
        ]
        for n, steps in vec_cases:
            figures.extend(bench_vec_step(n, steps))
        for name, seconds in zip(names, figures):
            samples[name].append((seconds, seconds / figures[0]))
    print(f"{'case':62} {'median CPU':>11} {'per second':>12} {'x empty call':>12}")
    for name in names:
        seconds = statistics.median(s for s, _ in samples[name])
        ratio = statistics.median(r for _, r in samples[name])
        print(f"{name:62} {seconds * 1e9:8.0f} ns {1 / seconds:12,.0f} {ratio:12.1f}")


if __name__ == "__main__":
    main()
