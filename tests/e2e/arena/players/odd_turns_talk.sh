#!/bin/sh
# Test player: counts its turns in a file of its own and, at each odd one,
# says "turn N" on standard error; then plays as PLAYER.
# Usage: sh odd_turns_talk.sh PLAYER [ARGUMENT]...
turn=$(($(cat turns 2>/dev/null || echo 0) + 1))
echo "$turn" > turns
if [ $((turn % 2)) -eq 1 ]; then
    echo "turn $turn" >&2
fi
exec "$@"
