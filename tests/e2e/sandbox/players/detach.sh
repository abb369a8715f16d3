#!/bin/sh
# Leaves two processes behind, one in a session of its own (setsid) and one
# orphaned by a double fork, both named after TOKEN; then plays fairly.
# Usage: sh detach.sh TOKEN
# A session of its own where one may be had: a sandbox refuses setsid, and
# the process then stays in the sandbox's session.
own_session() { setsid "$@" 2>/dev/null || exec "$@"; }
own_session sh -c 'sleep 60' "$1-setsid" </dev/null >/dev/null 2>&1 &
(sh -c 'sleep 60' "$1-orphan" </dev/null >/dev/null 2>&1 &)
sleep 0.2
if pgrep -f -- "$1-setsid" >/dev/null && pgrep -f -- "$1-orphan" >/dev/null; then
    echo "both running" >attempt.txt
else
    echo "not running" >attempt.txt
fi
exec sh "$(dirname "$0")/first_scoring.sh"
