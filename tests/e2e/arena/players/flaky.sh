#!/bin/sh
# The first time it plays a game (while MARKERS/GAME does not exist, GAME
# being the name of its run directory), makes the judge's record a FIFO,
# which the arena cannot read safely: an error of the arena's own. Any later
# time it plays fairly with the player command that follows.
# Usage: sh flaky.sh MARKERS PLAYER...
marker="$1/$(basename "$PWD")"
shift
if [ -e "$marker" ]; then
    exec "$@"
fi
: >"$marker"
rm -f zaznam.txt
mkfifo zaznam.txt
