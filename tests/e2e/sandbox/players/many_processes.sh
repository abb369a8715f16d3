#!/bin/sh
# Starts up to 200 processes that wait, counts how many it got, then plays
# fairly; they are left behind when it ends.
# Usage: sh many_processes.sh TOKEN
python3 -S -I - "$1" >attempt.txt 2>/dev/null <<'PYTHON'
import os, sys, time
started = 0
for _ in range(200):
    try:
        pid = os.fork()
    except OSError:
        break
    if pid == 0:
        time.sleep(60)
        os._exit(0)
    started += 1
print("started", started)
PYTHON
exec sh "$(dirname "$0")/first_scoring.sh"
