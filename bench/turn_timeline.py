#!/usr/bin/env python3
"""Where a turn's time goes: the timeline of a plain turn and of a turn
through the per-game sandbox, step by step, side by side in one run.

Needs a build made with -DGLIMMO_TIMELINE=ON (never a release): every step of
a turn (the judge, the sandbox's client, its server and the command's runner)
then writes a line "glimmo-timeline SECONDS PID STEP" on standard error, on the
one monotonic clock of the machine. The player is examples/players/
first_scoring.cpp, built here with bench/player_timeline_steps.c, which adds
its own start and exit. It plays --moves moves of examples/games/long.txt four
ways, each --repeats times in a rotating order:

  plain            the judge runs the player through its shell;
  plain, one exec  the same with bench/exec_only.c, a static program that only
                   execs the player, in front of it: a plain turn plus one
                   static program's exec, the floor of a sandboxed turn, whose
                   client the judge's shell must exec;
  per game, shell  `glimmo sandbox --per-game`, the player's command quoted, so
                   that the sandbox runs it through /bin/sh -c as it must any
                   command that is more than plain words (a second shell);
  per game         the same with the command as plain words, which the sandbox
                   runs without a shell.

For each way and each step: the median, over every turn of every repeat, of
the time from the judge's "input written" to the step, and the difference to
the step before, in ms; the whole turn's median and mean (the mean shows the
slow turns, which a game's wall time adds up); and the time from one turn's
"output read" to the next one's "input written", the judge's own work, which
the sandbox's processes may slow by what they do meanwhile; and a game's wall
time before its first turn and after its last, where the sandbox is made and
ended.

Usage:
  cmake -S . -B build/timeline -G Ninja -DCMAKE_BUILD_TYPE=Release -DGLIMMO_TIMELINE=ON
  nice cmake --build build/timeline -j2 --target glimmo_judge glimmo glimmo_sandbox_client
  python3 bench/turn_timeline.py --build build/timeline [--moves 300] [--repeats 3]
"""

import argparse
import collections
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
GAME = os.path.join(ROOT, "examples", "games", "long.txt")
FIRST = "judge: input written"
LAST = "judge: output read"


def build_player(directory):
    player = os.path.join(directory, "player")
    subprocess.run(["g++", "-O2", "-DGLIMMO_TIMELINE", "-I", os.path.join(ROOT, "src"), "-o",
                    player, os.path.join(ROOT, "examples", "players", "first_scoring.cpp"),
                    "-x", "c", os.path.join(HERE, "player_timeline_steps.c")], check=True)
    return player


def build_exec_only(directory):
    program = os.path.join(directory, "exec_only")
    subprocess.run(["gcc", "-O2", "-static", "-o", program, os.path.join(HERE, "exec_only.c")],
                   check=True)
    return program


def turns_of(lines):
    """Each turn's steps: {step: seconds}, from FIRST to LAST. The lines are
    taken in the order of their times, not as they came: the sandbox's server
    writes its own through glimmo, which passes them on later."""
    steps = []
    for line in lines:
        parts = line.rstrip("\n").split(" ", 3)
        if len(parts) == 4 and parts[0] == "glimmo-timeline":
            steps.append((float(parts[1]), parts[3]))
    turns, turn = [], None
    for seconds, step in sorted(steps):
        if step == FIRST:
            turn = {}
        if turn is not None:
            turn.setdefault(step, seconds)
        if step == LAST and turn is not None:
            turns.append(turn)
            turn = None
    return turns


def run(command, directory):
    os.makedirs(directory)
    with open(os.path.join(directory, "timeline.txt"), "wb") as err:
        start = time.monotonic()
        subprocess.run(command, cwd=directory, stdout=subprocess.DEVNULL, stderr=err, check=True)
        wall = time.monotonic() - start
    with open(os.path.join(directory, "timeline.txt"), encoding="utf-8", errors="replace") as f:
        return turns_of(f), wall


def table(turns):
    """Steps by their median time from FIRST: (step, median ms, ms from the one before)."""
    offsets = collections.defaultdict(list)
    for turn in turns:
        for step, seconds in turn.items():
            offsets[step].append((seconds - turn[FIRST]) * 1000)
    rows = sorted((statistics.median(values), step) for step, values in offsets.items())
    result, previous = [], 0.0
    for median, step in rows:
        result.append((step, median, median - previous))
        previous = median
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True, help="a build with GLIMMO_TIMELINE on")
    parser.add_argument("--moves", type=int, default=300)
    parser.add_argument("--repeats", type=int, default=3)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    judge = os.path.join(build, "src/driver/glimmo_judge")
    glimmo = os.path.join(build, "src/glimmo/glimmo")
    for program in (judge, glimmo):
        if not os.access(program, os.X_OK):
            sys.exit(f"missing {program}")
    work = tempfile.mkdtemp(prefix="glimmo-turn-timeline-")
    try:
        player = build_player(work)
        exec_only = build_exec_only(work)
        game = os.path.abspath(GAME)
        per_game = [glimmo, "sandbox", "--per-game", "--allow", player, "--", judge, game,
                    str(args.moves)]
        ways = {
            "plain": [judge, game, str(args.moves), player],
            "plain, one exec": [judge, game, str(args.moves),
                                f"{shlex.quote(exec_only)} {shlex.quote(player)}"],
            "per game, shell": per_game + [shlex.quote(player) + "''"],
            "per game": per_game + [player],
        }
        print(f"machine: {os.cpu_count()} cores, load average {os.getloadavg()[0]:.2f} at start;"
              f" uid {os.getuid()}; {args.moves} moves, {args.repeats} repeats")
        turns = {name: [] for name in ways}
        between = {name: [] for name in ways}
        outside = {name: [] for name in ways}
        names = list(ways)
        for rep in range(args.repeats):
            for name in names[rep % len(names):] + names[:rep % len(names)]:
                directory = os.path.join(work, f"{rep}-{name.replace(' ', '-').replace(',', '')}")
                played, wall = run(ways[name], directory)
                outside[name].append(wall * 1000 - (played[-1][LAST] - played[0][FIRST]) * 1000)
                turns[name] += played
                between[name] += [(later[FIRST] - earlier[LAST]) * 1000
                                  for earlier, later in zip(played, played[1:])]
        for name in names:
            whole = [(t[LAST] - t[FIRST]) * 1000 for t in turns[name]]
            print(f"\n{name}: {len(whole)} turns, median turn {statistics.median(whole):.2f} ms,"
                  f" mean {statistics.mean(whole):.2f} ms; the judge's own work between two turns"
                  f" median {statistics.median(between[name]):.2f} ms,"
                  f" mean {statistics.mean(between[name]):.2f} ms; before the first turn and after"
                  f" the last (the sandbox's set-up and end) median {statistics.median(outside[name]):.0f} ms"
                  f" a game")
            print(f"  {'step':42} {'at ms':>8} {'+ms':>7}")
            for step, at, added in table(turns[name]):
                print(f"  {step:42} {at:8.2f} {added:7.2f}")
        print(f"\nload average {os.getloadavg()[0]:.2f} at end")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
