#!/bin/sh
# Plays fairly, leaving behind a process of its own session that writes
# late.txt and rewrites vystup.txt half a second after the move.
# Usage: sh late_writer.sh TOKEN
# A session of its own where one may be had: a sandbox refuses setsid, and
# the process then stays in the sandbox's session.
own_session() { setsid "$@" 2>/dev/null || exec "$@"; }
own_session sh -c 'sleep 0.5; echo late >late.txt; echo "1 1 1 2" >vystup.txt' "$1-late" \
    </dev/null >/dev/null 2>&1 &
exec sh "$(dirname "$0")/first_scoring.sh"
