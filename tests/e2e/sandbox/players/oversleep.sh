#!/bin/sh
# Leaves a process of its own session behind, named after TOKEN, and sleeps
# past the judge's time limit.
# Usage: sh oversleep.sh TOKEN
setsid sh -c 'sleep 60' "$1-session" </dev/null >/dev/null 2>&1 &
exec sh -c 'sleep 60' "$1-sleeper"
