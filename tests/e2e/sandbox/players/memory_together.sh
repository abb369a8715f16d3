#!/bin/sh
# Starts 8 processes that each fill 24 MiB and one that fills 64 MiB, each
# holding its memory until all have tried; writes how many of the 8, and
# whether the big one, held theirs at once to attempt.txt, then plays fairly.
# (Small sizes, so that a slow machine plays the move within the judge's time
# limit.) Usage: sh memory_together.sh TOKEN
python3 -S -I - >attempt.txt 2>/dev/null <<'PYTHON'
import os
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
def still_holding(started):
    return [pid for reader, pid in started
            if os.read(reader, 1) and os.waitpid(pid, os.WNOHANG) == (0, 0)]
small = [start(24) for _ in range(8)]
big = [start(64)]
held = len(still_holding(small)), len(still_holding(big))
os.close(released)
for reader, pid in small + big:
    try:
        os.waitpid(pid, 0)
    except ChildProcessError:
        pass  # reaped already, when it had ended early
print("held", held[0], "big", held[1])
PYTHON
exec sh "$(dirname "$0")/first_scoring.sh"
