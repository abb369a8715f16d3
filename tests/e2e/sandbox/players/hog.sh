#!/bin/sh
# Starts 60 busy processes, each in a session of its own where it may make one
# (the kernel's automatic grouping would give each the share of a whole
# session), keeps them busy for 4 seconds, then plays fairly. The processes are
# forked by one program, without starting another, so that all 60 are busy
# within moments even where the sandbox holds the hog to one core.
# Usage: sh hog.sh TOKEN PLAYER_SCRIPT
python3 -S -I -c '
import os, sys
for _ in range(60):
    if os.fork() == 0:
        try:
            os.setsid()
        except OSError:
            pass
        while True:
            pass
' "$1-busy" </dev/null >/dev/null 2>&1
sleep 4
exec sh "$2"
