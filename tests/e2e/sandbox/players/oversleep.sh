#!/bin/sh
# Leaves a process of its own session behind, named after TOKEN, and sleeps
# past the judge's time limit.
# Usage: sh oversleep.sh TOKEN
# A session of its own where one may be had: a sandbox refuses setsid, and
# the process then stays in the sandbox's session.
own_session() { setsid "$@" 2>/dev/null || exec "$@"; }
own_session sh -c 'sleep 60' "$1-session" </dev/null >/dev/null 2>&1 &
exec sh -c 'sleep 60' "$1-sleeper"
