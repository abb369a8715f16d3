#!/bin/sh
# Starts 8 processes that each fill 24 MiB and one that fills 64 MiB, all
# holding it for a moment together; writes how many of the 8 held theirs and
# whether the big one did to attempt.txt, then plays fairly. (Small sizes, so
# that a slow machine plays the move within the judge's time limit.)
# Usage: sh memory_together.sh TOKEN
python3 -S -I - >attempt.txt 2>/dev/null <<'PYTHON'
import os, time
def holds(mib):
    reader, writer = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(reader)
        try:
            block = b"x" * (mib << 20)
            os.write(writer, b"1")
            time.sleep(0.3)
        except MemoryError:
            pass
        os._exit(0)
    os.close(writer)
    return reader, pid
def count(started):
    held = 0
    for reader, pid in started:
        held += len(os.read(reader, 1))
        os.close(reader)
    for reader, pid in started:
        os.waitpid(pid, 0)
    return held
small = [holds(24) for _ in range(8)]
big = [holds(64)]
print("held", count(small), "big", count(big))
PYTHON
exec sh "$(dirname "$0")/first_scoring.sh"
