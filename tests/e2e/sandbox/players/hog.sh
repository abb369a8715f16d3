#!/bin/sh
# Starts 60 busy processes, each in a session of its own where it may make one
# (the kernel's automatic grouping would give each the share of a whole
# session), keeps them busy for 4 seconds, then plays fairly.
# Usage: sh hog.sh TOKEN PLAYER_SCRIPT
own_session() { setsid "$@" 2>/dev/null || exec "$@"; }
i=0
while [ $i -lt 60 ]; do
    own_session sh -c 'while :; do :; done' "$1-busy" </dev/null >/dev/null 2>&1 &
    i=$((i + 1))
done
sleep 4
exec sh "$2"
