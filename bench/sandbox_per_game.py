#!/usr/bin/env python3
"""One sandbox per game against one per turn: the judge playing an example
player on examples/games/long.txt, side by side in one run, three ways:
plain (the player run as it is), per game (`glimmo sandbox --per-game --
glimmo_judge ...`, the judge running the sandbox's client each turn) and
per turn (the judge running `glimmo sandbox -- PLAYER` each turn); and a
fourth, game+shell, per game with the player's command quoted, which the
sandbox then runs through a shell of its own as it did every command before it
ran plain words without one.

Each repeat plays the games in an order that rotates from repeat to
repeat, each in a fresh directory; the whole process's wall time is taken,
sandbox set-up and end included. Figures, medians over the repeats: wall time
per game and per turn of each way, and the ratios to plain (goal for per game:
at most 1.3), and the CPU time per turn of all the processes of each way. The
records must agree but for the run times. On a machine shared with other work,
`nice -n -10` (as root) keeps the others' load from dominating the figures.

With --breakdown, what a turn of the per-game sandbox adds, part by part,
each from a loop of --samples turns of a player that does nothing (`:`): the
judge's shell alone; with the player's shell (a plain turn); with the client,
which exits at once on a bad command line (the client's start); and a turn
through the per-game sandbox, whose stand-in judge is the loop itself (the
channel, the start inside and the clean-up), less the sandbox's set-up and
end, measured once.

The player: --player greedy, the built greedy example player (1000 moves by
default), or --player tiny, examples/players/first_scoring.cpp built here with
g++ -O2, a tiny compiled program (300 moves by default).

Usage (a Release build holding glimmo_judge, glimmo, glimmo_sandbox_client
and glimmo_greedy_player):
  python3 bench/sandbox_per_game.py --build build/dev [--player greedy|tiny] [--moves N]
      [--repeats 3] [--without-per-turn] [--breakdown]
"""

import argparse
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
GAME = os.path.join(HERE, "..", "examples", "games", "long.txt")


def timed(command, directory):
    """Wall and CPU seconds (of every process it started, the sandbox's too)
    of one run of `command` (a list) in `directory`."""
    with open(os.path.join(directory, "summary.txt"), "wb") as out:
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.monotonic()
        subprocess.run(command, cwd=directory, stdout=out, check=True)
        wall = time.monotonic() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        return wall, after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime


def record_without_times(directory):
    with open(os.path.join(directory, "zaznam.txt"), "rb") as f:
        return re.sub(rb"[0-9]+ms", b"Nms", f.read())


def loop_ms(command, turns, directory):
    """Wall and CPU ms per turn of `command`, which runs `turns` turns."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic_ns()
    # The client on a bad command line says so and fails: neither is looked at.
    subprocess.run(command, cwd=directory, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = (time.monotonic_ns() - start) / 1e6
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime) * 1000
    return wall / max(turns, 1), cpu / max(turns, 1)


def breakdown(glimmo, client, samples, work):
    """What a turn through the per-game sandbox adds, part by part, in ms."""
    loop = f"for i in $(seq {samples}); do sh -c \"$0\"; done"
    per_game = [glimmo, "sandbox", "--per-game", "--", "sh", "-c"]
    parts = {
        # The judge's shell alone, and with the player's shell: a plain turn.
        "sh": ["sh", "-c", loop, ":"],
        "plain": ["sh", "-c", loop, "sh -c :"],
        # The judge's shell becoming the client, which exits at once.
        "client": ["sh", "-c", loop, f"exec '{client}'"],
        # A turn through the per-game sandbox, and the sandbox alone.
        "per game": per_game + [loop, ":"],
        "sandbox": per_game + ["true", ":"],
    }
    figures = {}
    for name, command in parts.items():
        turns = 1 if name == "sandbox" else samples
        figures[name] = loop_ms(command, turns, work)
    sandbox_ms = figures["sandbox"][0] / samples
    figures["per game"] = (figures["per game"][0] - sandbox_ms, figures["per game"][1])
    print(f"breakdown: wall (and CPU) ms per turn, {samples} turns of each; a player that does "
          f"nothing (:)")
    for name, (wall, cpu) in figures.items():
        print(f"  {name:9} {wall:7.2f} ({cpu:.2f})")
    sh, plain, client, turn = (figures[n][0] for n in ("sh", "plain", "client", "per game"))
    print(f"  added to a plain turn: {turn - plain:.2f}: the client's start {client - sh:.2f}, "
          f"the channel and the clean-up {turn - client - (plain - sh):.2f} (the start inside,"
          f" a shell as in a plain turn, {plain - sh:.2f}, is the player's own); the sandbox's"
          f" set-up and end, once a game, {figures['sandbox'][0]:.0f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True, help="build directory")
    parser.add_argument("--player", choices=["greedy", "tiny"], default="greedy")
    parser.add_argument("--moves", type=int, help="1000 for greedy, 300 for tiny")
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--breakdown", action="store_true")
    parser.add_argument("--samples", type=int, default=200)
    parser.add_argument("--without-per-turn", action="store_true",
                        help="leave out the sandbox per turn, the slowest way, for more repeats")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    judge = os.path.join(build, "src/driver/glimmo_judge")
    glimmo = os.path.join(build, "src/glimmo/glimmo")
    client = os.path.join(build, "src/glimmo/glimmo_sandbox_client")
    player = os.path.join(build, "examples/players/glimmo_greedy_player")
    for program in (judge, glimmo, client, player):
        if not os.access(program, os.X_OK):
            sys.exit(f"missing {program}")
    if args.moves is None:
        args.moves = 1000 if args.player == "greedy" else 300
    work = tempfile.mkdtemp(prefix="glimmo-per-game-bench-")
    if args.player == "tiny":
        player = os.path.join(work, "tiny_player")
        subprocess.run(["g++", "-O2", "-o", player,
                        os.path.join(HERE, "..", "examples", "players", "first_scoring.cpp")],
                       check=True)
    game = os.path.abspath(GAME)
    ways = {
        "plain": [judge, game, str(args.moves), player],
        "per game": [glimmo, "sandbox", "--per-game", "--allow", player, "--", judge, game,
                     str(args.moves), player],
        "per turn": [judge, game, str(args.moves),
                     f"{glimmo} sandbox --allow {player} -- {player}"],
        # The player's command quoted: more than plain words, so the sandbox
        # runs it through a shell of its own, a second shell each turn.
        "game+shell": [glimmo, "sandbox", "--per-game", "--allow", player, "--", judge, game,
                       str(args.moves), f"'{player}'"],
    }
    if args.without_per_turn:
        del ways["per turn"]
    names = list(ways)
    try:
        print(f"machine: {os.cpu_count()} cores, load average {os.getloadavg()[0]:.2f} at start;"
              f" running as uid {os.getuid()}; {args.player} player, {args.moves} moves,"
              f" {args.repeats} repeats")
        print("rep  " + "  ".join(f"{name:>10} s" for name in names) + "  " +
              "  ".join(f"{name}/plain" for name in names[1:]))
        times = {name: [] for name in names}
        cpu = {name: [] for name in names}
        for rep in range(args.repeats):
            order = names[rep % len(names):] + names[:rep % len(names)]
            records = {}
            for name in order:
                directory = os.path.join(work, f"{rep}-{name.replace(' ', '-')}")
                os.makedirs(directory)
                wall, used = timed(ways[name], directory)
                times[name].append(wall)
                cpu[name].append(used)
                records[name] = record_without_times(directory)
            if len(set(records.values())) != 1:
                sys.exit("the records differ")
            row = [times[name][-1] for name in names]
            print(f"{rep + 1:3}  " + "  ".join(f"{t:12.2f}" for t in row) + "  " +
                  "  ".join(f"{t / row[0]:{len(name) + 6}.2f}"
                            for name, t in zip(names[1:], row[1:])))
        medians = {name: statistics.median(times[name]) for name in names}
        ratios = {name: statistics.median(t / p for t, p in zip(times[name], times["plain"]))
                  for name in names}
        for name in names:
            cpu_ms = statistics.median(cpu[name]) / args.moves * 1000
            print(f"median {name}: {medians[name]:.2f} s, {medians[name] / args.moves * 1000:.2f}"
                  f" ms/turn, ratio to plain {ratios[name]:.2f}; CPU {cpu_ms:.2f} ms/turn")
        print(f"load average {os.getloadavg()[0]:.2f} at end")
        if args.breakdown:
            breakdown(glimmo, client, args.samples, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
