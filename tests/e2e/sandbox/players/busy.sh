#!/bin/sh
# Leaves a process of its own session and a child behind, both named after
# TOKEN, takes a little time, then plays with FAIR_PLAYER.
# Usage: sh busy.sh TOKEN FAIR_PLAYER
# A session of its own where one may be had: a sandbox refuses setsid, and
# the process then stays in the sandbox's session.
own_session() { setsid "$@" 2>/dev/null || exec "$@"; }
own_session sh -c 'sleep 60' "$1-session" </dev/null >/dev/null 2>&1 &
sh -c 'sleep 60' "$1-child" </dev/null >/dev/null 2>&1 &
sleep 0.05
exec sh "$2"
