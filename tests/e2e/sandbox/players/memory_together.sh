#!/bin/sh
# Starts 8 processes that each fill 24 MiB and one that fills 64 MiB, each
# holding its memory until all have tried; writes how many of the 8, and
# whether the big one, held theirs at once to attempt.txt, then plays fairly.
# (Small sizes, so that a slow machine plays the move within the judge's time
# limit.) Usage: sh memory_together.sh TOKEN
python3 -S -I - >attempt.txt 2>/dev/null <<'PYTHON'
import os
import time
release, released = os.pipe()
def start(mib):
    reader, writer = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(reader)
        os.close(released)
        try:
            block = b"x" * (mib << 20)
            os.write(writer, b"1")
            os.read(release, 1)
        except MemoryError:
            pass
        os._exit(0)
    os.close(writer)
    return reader, pid
def filled(started):
    return [pid for reader, pid in started if os.read(reader, 1)]
def alive(pids):
    return len([pid for pid in pids if os.waitpid(pid, os.WNOHANG) == (0, 0)])
small = [start(24) for _ in range(8)]
big = [start(64)]
# Every process has filled its memory or ended before any is counted, and the
# count waits for the memory limit's kills to end: a process counted as holding
# its memory held it at the same time as the others counted.
small_filled, big_filled = filled(small), filled(big)
time.sleep(0.3)
held = alive(small_filled), alive(big_filled)
os.close(released)
for reader, pid in small + big:
    try:
        os.waitpid(pid, 0)
    except ChildProcessError:
        pass  # reaped already, when it had ended early
print("held", held[0], "big", held[1])
PYTHON
exec sh "$(dirname "$0")/first_scoring.sh"
