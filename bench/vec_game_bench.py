#!/usr/bin/python3
"""VecGame's steps a second and the cost of a new game, side by side in one run.

Each repeat runs, one after another: glimmo_new_game_bench (a new game as
VecGame starts one, and with its refill lines drawn, against the generator's
floor: the raw values a game takes, drawn and summed), glimmo_vec_game_core_bench
(the step of 1024 games of random actions in C++ alone, on 1 and 2 threads),
then VecGame.step with
n games (same-step autoreset, games capped at 1000 moves) on 1 and on 2
threads, with scoring actions (each game's first scoring exchange, chosen
from valid_move_mask outside the timed step) and with random actions (random
exchange indices: most moves score nothing, so most steps end a game and
start the next). Times are wall-clock (the threads' work is what is timed);
each figure is the median over the repeats, and each ratio is taken within a
repeat, then its median given.

    /usr/bin/python3 bench/vec_game_bench.py --build BUILD [--repeats 7] [--n 1024]
"""

import argparse
import json
import pathlib
import statistics
import subprocess
import sys
import time


def google_benchmark(build, program):
    """{case: its figures} from one run of a Google Benchmark program of bench/."""
    output = subprocess.run(
        [str(build / "bench" / program), "--benchmark_format=json", "--benchmark_min_time=0.3"],
        check=True, capture_output=True, text=True).stdout
    return {b["name"]: b for b in json.loads(output)["benchmarks"]}


def steps_per_second(glimmo, np, n, threads, actions, steps):
    vec = glimmo.VecGame(n, 1, max_steps=1000, autoreset_mode="same_step", threads=threads)
    vec.reset()
    rng = np.random.default_rng(1)
    elapsed = 0.0
    for _ in range(steps):
        if actions == "scoring":
            chosen = vec.valid_move_mask().argmax(axis=1)
        else:
            chosen = rng.integers(0, 112, n)
        start = time.perf_counter()
        vec.step(chosen)
        elapsed += time.perf_counter() - start
    return n * steps / elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=pathlib.Path, required=True)
    parser.add_argument("--repeats", type=int, default=7)
    parser.add_argument("--n", type=int, default=1024)
    parser.add_argument("--steps", type=int, default=60)
    args = parser.parse_args()
    sys.path.insert(0, str(args.build / "python"))
    import numpy as np

    import glimmo

    samples = {}

    def add(name, value):
        samples.setdefault(name, []).append(value)

    for _ in range(args.repeats):
        costs = {name: b["real_time"]
                 for name, b in google_benchmark(args.build, "glimmo_new_game_bench").items()}
        floor = costs["generatorFloor"]
        add("generator's floor (ns)", floor)
        for case, name in [("newGameInVecGame", "new game as VecGame starts it (ns)"),
                           ("newGameWithLines", "new game with its refill lines (ns)")]:
            add(name, costs[case])
            add(f"  x floor: {name[:-5]}", costs[case] / floor)
        core = google_benchmark(args.build, "glimmo_vec_game_core_bench")
        rates = [core[f"randomSteps/{threads}/real_time"]["items_per_second"] for threads in (1, 2)]
        add("step in C++ alone, 1024 games, random actions, 1 thread (steps/s)", rates[0])
        add("step in C++ alone, 1024 games, random actions, 2 threads (steps/s)", rates[1])
        add("  2 threads / 1 thread, in C++ alone", rates[1] / rates[0])
        for actions in ("scoring", "random"):
            rates = [steps_per_second(glimmo, np, args.n, threads, actions, args.steps)
                     for threads in (1, 2)]
            add(f"VecGame.step, {actions} actions, 1 thread (steps/s)", rates[0])
            add(f"VecGame.step, {actions} actions, 2 threads (steps/s)", rates[1])
            add(f"  2 threads / 1 thread, {actions} actions", rates[1] / rates[0])
    print(f"n = {args.n}, medians of {args.repeats} repeats")
    for name, values in samples.items():
        value = statistics.median(values)
        shown = f"{value:,.2f}" if value < 100 else f"{value:,.0f}"
        print(f"{name:62} {shown:>12}")


if __name__ == "__main__":
    main()
