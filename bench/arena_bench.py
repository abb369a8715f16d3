#!/usr/bin/env python3
"""glimmo arena against GNU parallel running the same judge commands.

Side by side in one run, the halves alternating in order from repeat to repeat:
  * arena:    glimmo arena --games GAMES --player greedy=PLAYER --moves M -j J
              into a fresh directory;
  * parallel: GNU parallel -j J running, for every game, the same judge command
              in the same kind of fresh directory (OUT/runs/greedy/GAME, the
              judge's standard output and error into files there).
Figures, medians over the repeats: wall time of each, and the ratio arena /
parallel (goal: at most 1.05).

Then games per second with a player that answers at once (the compiled greedy
player, microseconds of thinking: each turn costs what starting it costs), the
arena with -j J against the same judges run one after another by this script
(goal: close to J).

The games are made here: random boards without a triple, eight random refill
lines of 64 colours (seeded, the same for every run).

Usage (a RelWithDebInfo build holding glimmo, glimmo_judge and
glimmo_greedy_player):
  python3 bench/arena_bench.py --build /tmp/build-arena [--games 200] [--moves 50]
      [--repeats 3] [-j CORES]
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def board_without_triple(rng):
    board = [[0] * 8 for _ in range(8)]
    for r in range(8):
        for c in range(8):
            while True:
                colour = rng.randint(1, 6)
                if c >= 2 and board[r][c - 1] == colour and board[r][c - 2] == colour:
                    continue
                if r >= 2 and board[r - 1][c] == colour and board[r - 2][c] == colour:
                    continue
                break
            board[r][c] = colour
    return board


def write_games(directory, count, seed=2026):
    rng = random.Random(seed)
    os.makedirs(directory)
    for i in range(count):
        lines = ["".join(map(str, row)) for row in board_without_triple(rng)]
        lines += ["".join(str(rng.randint(1, 6)) for _ in range(64)) for _ in range(8)]
        with open(os.path.join(directory, "game%04d.txt" % i), "w") as out:
            out.write("\n".join(lines) + "\n")


def timed(command, **kwargs):
    start = time.monotonic()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, **kwargs)
    return time.monotonic() - start


def run_arena(glimmo, judge, games, player, moves, jobs, out):
    return timed([glimmo, "arena", "--games", games, "--player", "greedy=" + player,
                  "--moves", str(moves), "-j", str(jobs), "--out", out, "--quiet",
                  "--judge", judge])


def run_parallel(judge, games, player, moves, jobs, out):
    command = ("mkdir -p %s/runs/greedy/{/.} && cd %s/runs/greedy/{/.} && "
               "exec %s {} %d %s > judge_stdout.txt 2> judge_stderr.txt"
               % (out, out, judge, moves, player))
    files = sorted(os.path.join(games, name) for name in os.listdir(games))
    return timed(["parallel", "-j", str(jobs), "--will-cite", command, ":::"] + files)


def run_one_after_another(judge, games, player, moves, out):
    start = time.monotonic()
    for name in sorted(os.listdir(games)):
        directory = os.path.join(out, name[:-4])
        os.makedirs(directory)
        with open(os.path.join(directory, "judge_stdout.txt"), "w") as stdout:
            subprocess.run([judge, os.path.join(games, name), str(moves), player],
                           cwd=directory, stdout=stdout, check=True)
    return time.monotonic() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--games", type=int, default=200)
    parser.add_argument("--moves", type=int, default=50)
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--instant-games", type=int, default=100)
    parser.add_argument("--instant-moves", type=int, default=20)
    parser.add_argument("-j", "--jobs", type=int, default=len(os.sched_getaffinity(0)))
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    glimmo = os.path.join(build, "src/glimmo/glimmo")
    judge = os.path.join(build, "src/driver/glimmo_judge")
    player = os.path.join(build, "examples/players/glimmo_greedy_player")
    for program in (glimmo, judge, player):
        if not os.access(program, os.X_OK):
            sys.exit("missing: " + program)
    if shutil.which("parallel") is None:
        sys.exit("GNU parallel is not installed (bash scripts/install-deps.sh)")

    work = tempfile.mkdtemp(prefix="glimmo_arena_bench_")
    try:
        games = os.path.join(work, "games")
        write_games(games, args.games)
        print("%d games of %d moves, greedy player, -j %d, %d repeats"
              % (args.games, args.moves, args.jobs, args.repeats))
        arena_times, parallel_times, ratios = [], [], []
        for repeat in range(args.repeats):
            halves = ["arena", "parallel"] if repeat % 2 == 0 else ["parallel", "arena"]
            figures = {}
            for half in halves:
                out = os.path.join(work, "%s-%d" % (half, repeat))
                if half == "arena":
                    figures[half] = run_arena(glimmo, judge, games, player, args.moves,
                                              args.jobs, out)
                else:
                    figures[half] = run_parallel(judge, games, player, args.moves, args.jobs,
                                                 out)
                shutil.rmtree(out)
            arena_times.append(figures["arena"])
            parallel_times.append(figures["parallel"])
            ratios.append(figures["arena"] / figures["parallel"])
            print("  repeat %d: arena %.2f s, parallel %.2f s, ratio %.3f"
                  % (repeat + 1, figures["arena"], figures["parallel"], ratios[-1]))
        print("median: arena %.2f s, parallel %.2f s, ratio %.3f (goal <= 1.05)"
              % (statistics.median(arena_times), statistics.median(parallel_times),
                 statistics.median(ratios)))

        instant = os.path.join(work, "instant")
        write_games(instant, args.instant_games, seed=7)
        print("%d games of %d moves: arena -j %d against the judges one after another"
              % (args.instant_games, args.instant_moves, args.jobs))
        speedups = []
        for repeat in range(args.repeats):
            out = os.path.join(work, "instant-arena")
            arena_s = run_arena(glimmo, judge, instant, player, args.instant_moves, args.jobs,
                                out)
            shutil.rmtree(out)
            out = os.path.join(work, "instant-sequential")
            sequential_s = run_one_after_another(judge, instant, player, args.instant_moves, out)
            shutil.rmtree(out)
            speedups.append(sequential_s / arena_s)
            print("  repeat %d: arena %.1f games/s, one after another %.1f games/s, x%.2f"
                  % (repeat + 1, args.instant_games / arena_s,
                     args.instant_games / sequential_s, speedups[-1]))
        print("median speed-up x%.2f (goal: close to %d)" % (statistics.median(speedups),
                                                            args.jobs))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
