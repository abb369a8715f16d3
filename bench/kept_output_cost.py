#!/usr/bin/env python3
"""What keeping each turn's output (glimmo arena --keep-output) adds to a turn
without the sandbox: the judge with the greedy player run plainly, against the
judge with the same player run through the per-game sandbox's client, which
runs it here and keeps the start of its output.

In one run, repeated --repeats times with the two halves in alternating order,
each half one game of --turns turns of glimmo_judge on
bench/cost_per_turn.game.txt (the same game and player as cost_per_turn.py).
Figures, the median over the repeats: wall time per turn of each half, the
ratio kept / plain, and the difference per turn (what keeping adds). The
player writes one line on standard output each turn (which the judge passes on
into its summary's file), so that every turn keeps something.

Usage (a RelWithDebInfo build holding glimmo_judge, glimmo_sandbox_client and
glimmo_greedy_player):
  python3 bench/kept_output_cost.py --build /tmp/build-cost [--turns 300] [--repeats 5]
"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import cost_per_turn  # noqa: E402  (the judge runner and the bench game)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True, help="build directory")
    parser.add_argument("--turns", type=int, default=300)
    parser.add_argument("--repeats", type=int, default=5)
    args = parser.parse_args()
    if args.turns < 1 or args.turns > 2529:
        sys.exit("--turns must be 1 to 2529, the length of the bench game")

    build = os.path.abspath(args.build)
    judge = os.path.join(build, "src/driver/glimmo_judge")
    client = os.path.join(build, "src/glimmo/glimmo_sandbox_client")
    greedy = os.path.join(build, "examples/players/glimmo_greedy_player")
    for program in (judge, client, greedy):
        if not os.access(program, os.X_OK):
            sys.exit(f"missing {program}: build glimmo_judge, glimmo_sandbox_client and "
                     "glimmo_greedy_player")
    work = tempfile.mkdtemp(prefix="glimmo-kept-output-cost-")
    player = f"echo thinking; exec {greedy}"
    kept = (f"{client} --keep {os.path.join(work, 'turn_output.txt')} - vstup.txt vystup.txt "
            f"'{player}'")
    os.chdir(work)
    shutil.copy(cost_per_turn.GAME, "game.txt")
    try:
        print(f"machine: {os.cpu_count()} cores, load average {os.getloadavg()[0]:.2f} at start;"
              f" running as uid {os.getuid()}")
        print(f"{args.turns} turns, {args.repeats} repeats")
        print("rep  plain ms/turn  kept ms/turn  ratio  added ms/turn")
        plain, boxed = [], []
        for rep in range(args.repeats):
            halves = [("plain", player), ("kept", kept)]
            if rep % 2:
                halves.reverse()
            per_turn = {}
            for name, command in halves:
                if os.path.exists(os.path.join(work, "turn_output.txt")):
                    os.remove(os.path.join(work, "turn_output.txt"))  # each game's own
                wall_ns, _, _ = cost_per_turn.run_judge(judge, command, args.turns)
                per_turn[name] = wall_ns / args.turns / 1e6
            plain.append(per_turn["plain"])
            boxed.append(per_turn["kept"])
            print(f"{rep + 1:3}  {plain[-1]:13.3f}  {boxed[-1]:12.3f}  {boxed[-1] / plain[-1]:5.2f}"
                  f"  {boxed[-1] - plain[-1]:13.3f}")
        ratios = [b / p for b, p in zip(boxed, plain)]
        added = [b - p for b, p in zip(boxed, plain)]
        print(f"median: plain {statistics.median(plain):.3f} ms/turn, kept "
              f"{statistics.median(boxed):.3f} ms/turn, ratio {statistics.median(ratios):.2f}, "
              f"added {statistics.median(added):.3f} ms/turn; "
              f"load average {os.getloadavg()[0]:.2f} at end")
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
