#!/usr/bin/env python3
"""What the judge costs per turn, next to the player it runs.

In one run, repeated --repeats times with the two halves in alternating order:
  * judge: one game of --turns turns of glimmo_judge with the greedy example
    player on bench/cost_per_turn.game.txt (a game that lasts 2529 turns with
    that player);
  * plain: the same player run --turns times through /bin/sh -c on the very
    same inputs: each turn's vstup.txt is rebuilt from the judge's zaznam.txt
    and written before the run, outside the timed window.

Figures, the median over the repeats:
  * ratio = judge wall time / sum of the plain runs' wall times;
  * judge own CPU per turn: the judge process's own CPU time, read from
    /proc/PID/schedstat while it is a zombie (after it has ended, before it is
    reaped), so it counts no player and no shell;
  * cross-check: CPU of the judge with everything it reaped (wait4) minus the
    CPU of the plain runs, per turn.

Then the accuracy of the run time that the judge records: a player that only
sleeps 100 ms, 1000 ms and 4990 ms; the figure in zaznam.txt must not exceed
the sleep by more than the cost of starting an empty shell command (`sh -c :`,
measured here, median) plus 1 ms.

Usage (a RelWithDebInfo build holding glimmo_judge and glimmo_greedy_player):
  python3 bench/cost_per_turn.py --build /tmp/build-cost [--turns 1000]
      [--repeats 5] [--sleep-repeats 5] [--no-sleep]
"""

import argparse
import os
import re
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
GAME = os.path.join(HERE, "cost_per_turn.game.txt")

# The same small environment for the judge and for the plain runs, so that the
# player sees the same one either way and spawning converts little.
ENV = {"PATH": "/usr/local/bin:/usr/bin:/bin", "LC_ALL": "C"}


def spawn(path, argv, stdout_path=None):
    actions = []
    if stdout_path is not None:
        actions.append((os.POSIX_SPAWN_OPEN, 1, stdout_path,
                        os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644))
    return os.posix_spawn(path, argv, ENV, file_actions=actions)


def cpu_seconds(rusage):
    return rusage.ru_utime + rusage.ru_stime


def run_judge(judge, player, turns):
    """Plays one game; returns wall ns, own CPU ns, CPU s with reaped children."""
    start = time.monotonic_ns()
    pid = spawn(judge, [judge, "game.txt", str(turns), player], stdout_path="summary.txt")
    os.waitid(os.P_PID, pid, os.WEXITED | os.WNOWAIT)
    end = time.monotonic_ns()
    with open(f"/proc/{pid}/schedstat") as f:
        own_ns = int(f.read().split()[0])
    _, status, rusage = os.wait4(pid, 0)
    with open("summary.txt") as f:
        summary = f.read()
    played = re.search(r"Pocet uspesne odehranych tahu: (\d+)", summary)
    if status != 0 or not played or int(played.group(1)) != turns:
        sys.exit(f"the judge did not play {turns} turns:\n{summary}")
    return end - start, own_ns, cpu_seconds(rusage)


def turn_inputs(turns):
    """Each turn's vstup.txt, rebuilt from the turn headers of zaznam.txt."""
    with open("zaznam.txt", "rb") as f:
        lines = f.read().split(b"\r\n")
    inputs = []
    for i, line in enumerate(lines):
        m = re.fullmatch(rb"Pocet tahu do konce hry: (\d+)", line)
        if m:
            board = lines[i + 1:i + 9]
            inputs.append(m.group(1) + b"\r\n" + b"".join(row + b"\r\n" for row in board))
    if len(inputs) != turns:
        sys.exit(f"zaznam.txt holds {len(inputs)} turns, expected {turns}")
    return inputs


def run_plain(player, inputs):
    """Runs the player once per input; returns summed wall ns and CPU s."""
    wall_ns = 0
    cpu = 0.0
    for data in inputs:
        with open("vstup.txt", "wb") as f:
            f.write(data)
        if os.path.exists("vystup.txt"):
            os.remove("vystup.txt")
        start = time.monotonic_ns()
        pid = spawn("/bin/sh", ["sh", "-c", player])
        _, status, rusage = os.wait4(pid, 0)
        wall_ns += time.monotonic_ns() - start
        cpu += cpu_seconds(rusage)
        if status != 0 or not os.path.exists("vystup.txt"):
            sys.exit("a plain run of the player failed")
    return wall_ns, cpu


def empty_shell_ns(count=50):
    times = []
    for _ in range(count):
        start = time.monotonic_ns()
        pid = spawn("/bin/sh", ["sh", "-c", ":"])
        os.wait4(pid, 0)
        times.append(time.monotonic_ns() - start)
    return statistics.median(times)


def recorded_run_time_ms(judge, command):
    """The run time that the judge gives for one run of the command: from the
    record, or from the closing summary when the run went over the limit."""
    if os.path.exists("zaznam.txt"):
        os.remove("zaznam.txt")
    pid = spawn(judge, [judge, "game.txt", "1", command], stdout_path="summary.txt")
    os.wait4(pid, 0)
    with open("zaznam.txt", "rb") as f:
        m = re.search(rb"Pocitacova inteligence dobehla za (\d+)ms", f.read())
    if m:
        return int(m.group(1))
    with open("summary.txt", "rb") as f:
        m = re.search(rb"trvalo dele nez 5 vterin: (\d+)ms!", f.read())
    if m:
        return int(m.group(1))
    sys.exit(f"no run time reported for {command!r}")


def plain_run_ms(command):
    """The same command through /bin/sh -c, timed here around spawn and wait."""
    start = time.monotonic_ns()
    pid = spawn("/bin/sh", ["sh", "-c", command])
    os.wait4(pid, 0)
    return (time.monotonic_ns() - start) / 1e6


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True, help="build directory of the judge")
    parser.add_argument("--turns", type=int, default=1000)
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--sleep-repeats", type=int, default=5)
    parser.add_argument("--no-sleep", action="store_true", help="skip the sleeping players")
    parser.add_argument("--workdir-parent", default=None,
                        help="where the scratch working directory is made (default: the system's temp)")
    args = parser.parse_args()
    if args.turns < 1 or args.turns > 2529:
        sys.exit("--turns must be 1 to 2529, the length of the bench game")

    build = os.path.abspath(args.build)
    judge = os.path.join(build, "src/driver/glimmo_judge")
    player = os.path.join(build, "examples/players/glimmo_greedy_player")
    for program in (judge, player):
        if not os.access(program, os.X_OK):
            sys.exit(f"missing {program}: build glimmo_judge and glimmo_greedy_player first")

    work = tempfile.mkdtemp(prefix="glimmo-cost-", dir=args.workdir_parent)
    os.chdir(work)
    shutil.copy(GAME, "game.txt")
    try:
        print(f"machine: {os.cpu_count()} cores, load average {os.getloadavg()[0]:.2f} at start;"
              f" working directory {work}")
        print(f"{args.turns} turns, {args.repeats} repeats, greedy player {player}")
        print("rep  judge ms  plain ms  ratio   judge own CPU us/turn  (judge+children - plain) CPU us/turn")
        ratios, own, diff = [], [], []
        inputs = None
        for rep in range(args.repeats):
            judge_first = rep % 2 == 0 or inputs is None
            if judge_first:
                j_wall, j_own, j_cpu = run_judge(judge, player, args.turns)
                inputs = turn_inputs(args.turns)
                p_wall, p_cpu = run_plain(player, inputs)
            else:
                p_wall, p_cpu = run_plain(player, inputs)
                j_wall, j_own, j_cpu = run_judge(judge, player, args.turns)
            ratios.append(j_wall / p_wall)
            own.append(j_own / args.turns / 1e3)
            diff.append((j_cpu - p_cpu) / args.turns * 1e6)
            print(f"{rep + 1:3}  {j_wall / 1e6:8.1f}  {p_wall / 1e6:8.1f}  {ratios[-1]:.4f}"
                  f"  {own[-1]:21.1f}  {diff[-1]:10.1f}")
        print(f"median ratio {statistics.median(ratios):.4f} (target at most 1.05); "
              f"judge own CPU {statistics.median(own):.1f} us/turn; "
              f"cross-check {statistics.median(diff):.1f} us/turn; "
              f"load average {os.getloadavg()[0]:.2f} at end")

        if not args.no_sleep:
            shell_ms = empty_shell_ns() / 1e6
            print(f"empty shell command (sh -c :): median {shell_ms:.3f} ms")
            sleep0_ms = statistics.median(plain_run_ms("sleep 0") for _ in range(50))
            print(f"sleep player that does not sleep (sh -c 'sleep 0'): median {sleep0_ms:.3f} ms")
            print("sleep ms  judge's figures ms (each run)   max  sleep+shell+1  ok"
                  "   sleep+(sleep 0)+1  ok   plain sh -c sleep, ms (median)")
            for sleep_ms in (100, 1000, 4990):
                command = f"sleep {sleep_ms / 1000:g}"
                figures = []
                plain = []
                for _ in range(args.sleep_repeats):
                    figures.append(recorded_run_time_ms(judge, command))
                    plain.append(plain_run_ms(command))
                bound = sleep_ms + shell_ms + 1
                bound0 = sleep_ms + sleep0_ms + 1
                yes = lambda ok: "yes" if ok else "NO "
                print(f"{sleep_ms:8}  {' '.join(map(str, figures)):32}  {max(figures):5}"
                      f"  {bound:13.3f}  {yes(max(figures) <= bound)}"
                      f"  {bound0:17.3f}  {yes(max(figures) <= bound0)}"
                      f"  {statistics.median(plain):10.3f}")
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
