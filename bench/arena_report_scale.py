#!/usr/bin/env python3
"""glimmo arena report and the arena's resume on arenas of millions of results.

For each size (results = players x games) the script writes an arena directory
with the arena's own files: games made by `glimmo gen`, arena.json as the arena
writes it, and results.csv with a line per pair (random points, mostly games
that used their moves up, some without a valid move, some errors of each kind).
Then, side by side in one run, the commands taking turns in each repeat:

  * report-csv, report-table, report-json:
        glimmo arena report DIR --format F
  * report-empty: the same over a directory with the same arena.json and a
        results.csv of its header alone (the plan's own cost);
  * mawk: mawk -F, 'NR>1{s[$1]+=$6; n[$1]++} END{...}' DIR/results.csv
  * resume: glimmo arena --games GAMES --player NAME=COMMAND... --out DIR, every
        game already played: it reads results.csv back, plays nothing and
        prints its table;
  * report-html: glimmo arena report DIR --format html -o PAGE, the arena's
        page (drawn from the tallies past 20,000 results);
  * resume-html: the resume writing its page at its end, as an arena does;
  * resume-loading: the same command stopped right after it has loaded the
        game files and read arena.json back (its directory holds another shard
        of the arena, which the arena refuses): the loading on a line of its own.
  * before-report-csv, before-report-html, before-resume (the resume writing
        its page: --before BUILD, sizes up to
        --before-max): the same commands of another build, for a comparison.

Each figure is the median over the repeats of the wall time, the CPU time (user
+ system) and the peak resident memory (getrusage of that child alone). Bytes
per result: the peak less the peak of report-empty (of resume-loading for the
resume), divided by the number of results. Goals: the report's time at most
twice mawk's, and at most 64 bytes per result for the report and the resume;
the page in at most twice the csv report's time, its peak at most 64 MiB plus
64 bytes a result (it embeds no record at these sizes).

Usage (a Release build holding glimmo and glimmo_judge):
  python3 bench/arena_report_scale.py --build build/release [--sizes 1000000,5000000]
      [--players 100] [--repeats 3] [--work /tmp/arena-report-scale]
      [--before /path/to/other/build --before-max 1000000]
"""

import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ERROR = "Hra byla ukoncena z duvodu chyby: "
# The end of a game, its message as the judge prints it, and how often (of 1000).
ENDINGS = [
    ("moves", "Hra byla ukoncena po vycerpani poctu tahu.", 900),
    ("no-valid-move", "Hra byla ukoncena, protoze nejsou k dispozici zadne platne tahy.", 70),
    ("error", ERROR + "Spusteni zvolenoho prikazu trvalo dele nez 5 vterin: ./player", 6),
    ("error", ERROR + "Nelze otevrit soubor vystup.txt, zvoleny prikaz ho nevytvoril!", 6),
    ("error", ERROR + "Nelze nacist radek s popisem tahu!", 6),
    ("error", ERROR + "Zvoleny tah nevytvori zadnou stejnobarevnou trojici v rade!", 6),
    ("error", ERROR + "Vyhodnoceni tahu neskoncilo ani po 1000000 vlnach!", 6),
]
HEADER = "player,game,end,message,moves,points,max_run_ms,wall_ms,judge_exit\n"
MAWK = "NR>1{s[$1]+=$6; n[$1]++} END{for(p in s) print p, s[p]/n[p]}"


def csv_field(text):
    if any(c in text for c in ',"\r\n') or text[:1] == " " or text[-1:] == " ":
        return '"' + text.replace('"', '""') + '"'
    return text


def make_games(glimmo, directory, count):
    if os.path.isdir(directory) and len(os.listdir(directory)) == count:
        return
    shutil.rmtree(directory, ignore_errors=True)
    subprocess.run([glimmo, "gen", "--seed", "1", "--count", str(count), "--refill-length", "8",
                    "--out", directory], check=True, stdout=subprocess.DEVNULL)


def player_program(work):
    """A player that the arena's try before its first game can run (it plays no game here)."""
    path = os.path.join(work, "player")
    with open(path, "w") as out:
        out.write("#!/bin/sh\nexit 0\n")
    os.chmod(path, 0o755)
    return path


def plan_of(games_directory, players, program, shard=(0, 1)):
    """The arena's plan as glimmo arena --games DIR takes it, and its arena.json."""
    names = sorted(f for f in os.listdir(games_directory) if f.endswith(".txt"))
    games = [{"name": f[:-4], "path": os.path.join(os.path.abspath(games_directory), f)}
             for f in names]
    plan = {"moves": 1000, "shard": {"index": shard[0], "count": shard[1]},
            "players": [{"name": p, "command": program + " --name " + p} for p in players],
            "games": games}
    return games, json.dumps(plan, indent=2) + "\n"


def write_results(path, games, players, seed):
    rng = random.Random(seed)
    weights = [w for _, _, w in ENDINGS]
    lines = {(end, message): csv_field(message) for end, message, _ in ENDINGS}
    with open(path, "w", newline="") as out:
        out.write(HEADER)
        for game in games:
            chunk = []
            endings = rng.choices(ENDINGS, weights, k=len(players))
            for player, (end, message, _) in zip(players, endings):
                moves = 1000 if end == "moves" else rng.randrange(1000)
                points = rng.randrange(1000, 4000) * moves // 1000
                chunk.append(f"{player},{game['name']},{end},{lines[(end, message)]},{moves},"
                             f"{points},{rng.randrange(1, 400)},{rng.randrange(200, 9000)},0\n")
            out.write("".join(chunk))


def arena_directory(path, plan_json, results=None, games=None, players=None):
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, "arena.json"), "w") as out:
        out.write(plan_json)
    if results is None:
        with open(os.path.join(path, "results.csv"), "w") as out:
            out.write(HEADER)
    else:
        write_results(os.path.join(path, "results.csv"), games, players, results)


def measure(command, expect_status=0):
    """(wall seconds, cpu seconds, peak KiB) of the command, its output thrown away.

    GNU time starts it and reads its rusage: a child of this script would
    inherit the script's own peak memory through fork (Linux keeps the larger
    peak across exec), GNU time's is a few hundred KiB."""
    with tempfile.NamedTemporaryFile("r") as usage:
        start = time.perf_counter()
        run = subprocess.run(["/usr/bin/time", "-f", "%U %S %M", "-o", usage.name] + command,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        wall = time.perf_counter() - start
        user, system, peak = usage.read().split()[-3:]
    if run.returncode != expect_status:
        sys.exit(f"{' '.join(command[:4])}...: exit {run.returncode}, expected {expect_status}\n"
                 f"{run.stderr.decode(errors='replace')}")
    return wall, float(user) + float(system), int(peak)


def commands_for(size, args, work):
    players = ["p%03d" % i for i in range(args.players)]
    games_count = size // args.players
    glimmo = os.path.join(args.build, "src/glimmo/glimmo")
    judge = os.path.join(args.build, "src/driver/glimmo_judge")
    games_directory = os.path.join(work, f"games-{games_count}")
    make_games(glimmo, games_directory, games_count)
    program = player_program(work)
    games, plan_json = plan_of(games_directory, players, program)
    full = os.path.join(work, f"arena-{size}")
    if not os.path.exists(os.path.join(full, "results.csv")):
        arena_directory(full, plan_json, results=size, games=games, players=players)
    empty = os.path.join(work, f"arena-{size}-empty")
    arena_directory(empty, plan_json)
    other_shard = os.path.join(work, f"arena-{size}-other-shard")
    arena_directory(other_shard, plan_of(games_directory, players, program, (1, 2))[1])

    # The arena's page is left out (--no-html): the resume is timed as reading
    # results.csv back and printing the table.
    def resume(build, out, options=()):
        return ([os.path.join(build, "src/glimmo/glimmo"), "arena", "--games", games_directory,
                 "--out", out, "--judge", judge, "--quiet", "-j", "1"] + list(options) +
                [f"--player={p}={program} --name {p}" for p in players])

    commands = {
        "report-csv": ([glimmo, "arena", "report", full, "--format", "csv"], 0),
        "report-table": ([glimmo, "arena", "report", full], 0),
        "report-json": ([glimmo, "arena", "report", full, "--format", "json"], 0),
        "report-empty": ([glimmo, "arena", "report", empty, "--format", "csv"], 0),
        "mawk": (["mawk", "-F,", MAWK, os.path.join(full, "results.csv")], 0),
        "report-html": ([glimmo, "arena", "report", full, "--format", "html", "-o",
                         os.path.join(work, f"page-{size}.html")], 0),
        "resume": (resume(args.build, full, ["--no-html"]), 0),
        "resume-html": (resume(args.build, full, ["--html", os.path.join(work, f"resume-{size}.html")]),
                        0),
        "resume-loading": (resume(args.build, other_shard, ["--no-html"]), 2),
    }
    if args.before and size <= args.before_max:
        before = os.path.join(args.before, "src/glimmo/glimmo")
        commands["before-report-csv"] = ([before, "arena", "report", full, "--format", "csv"], 0)
        commands["before-report-html"] = ([before, "arena", "report", full, "--format", "html", "-o",
                                           os.path.join(work, f"before-page-{size}.html")], 0)
        commands["before-resume"] = (resume(args.before, full), 0)
    return commands


def report_size(size, commands, args):
    figures = {name: [] for name in commands}
    names = list(commands)
    for repeat in range(args.repeats):
        order = names if repeat % 2 == 0 else names[::-1]
        for name in order:
            figures[name].append(measure(*commands[name]))
    median = {name: tuple(statistics.median(f[i] for f in runs) for i in range(3))
              for name, runs in figures.items()}
    print(f"\n{size:,} results ({args.players} players x {size // args.players:,} games), "
          f"{args.repeats} repeats, load average {os.getloadavg()[0]:.1f}")
    print(f"{'command':<20}{'wall s':>9}{'cpu s':>9}{'peak MiB':>10}{'B/result':>10}")
    for name, (wall, cpu, peak) in median.items():
        baseline = "resume-loading" if "resume" in name else "report-empty"
        per_result = ""
        if name not in ("report-empty", "resume-loading", "mawk"):
            per_result = f"{(peak - median[baseline][2]) * 1024 / size:.1f}"
        print(f"{name:<20}{wall:>9.3f}{cpu:>9.3f}{peak / 1024:>10.1f}{per_result:>10}")
    mawk_wall, mawk_cpu = median["mawk"][0], median["mawk"][1]
    for name in ("report-csv", "report-table", "report-json"):
        print(f"{name} / mawk: wall x{median[name][0] / mawk_wall:.2f}, "
              f"cpu x{median[name][1] / mawk_cpu:.2f} (goal: at most x2)")
    csv_wall, csv_cpu = median["report-csv"][0], median["report-csv"][1]
    for name, against in (("report-html", "report-csv"), ("resume-html", "resume")):
        peak_goal = 64 * 1024 + 64 * size / 1024
        print(f"{name} / {against}: wall x{median[name][0] / median[against][0]:.2f}, "
              f"cpu x{median[name][1] / median[against][1]:.2f}; / report-csv: "
              f"wall x{median[name][0] / csv_wall:.2f}, cpu x{median[name][1] / csv_cpu:.2f} "
              f"(goal: at most x2); peak {median[name][2] / 1024:.1f} MiB "
              f"(goal: at most {peak_goal / 1024:.1f})")
    reading = median["resume"][1] - median["resume-loading"][1]
    print(f"resume less its loading: cpu {reading:.3f} s, "
          f"x{reading / mawk_cpu:.2f} mawk's cpu (it reads results.csv twice: "
          f"back, then for its table)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--sizes", default="1000000,5000000")
    parser.add_argument("--players", type=int, default=100)
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--work", default="/tmp/arena-report-scale")
    parser.add_argument("--before", help="another build to measure beside (e.g. main's)")
    parser.add_argument("--before-max", type=int, default=1000000,
                        help="the largest size the other build is run at")
    args = parser.parse_args()
    if shutil.which("mawk") is None:
        sys.exit("mawk is missing (bash scripts/install-deps.sh)")
    os.makedirs(args.work, exist_ok=True)
    for size in (int(s) for s in args.sizes.split(",")):
        report_size(size, commands_for(size, args, args.work), args)


if __name__ == "__main__":
    main()
