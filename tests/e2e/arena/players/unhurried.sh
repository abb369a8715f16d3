#!/bin/sh
# Waits $1 seconds at every turn, then plays it with the player command that
# follows: a fair player whose games last long enough to be stopped halfway.
# Usage: sh unhurried.sh SECONDS PLAYER...
sleep "$1"
shift
exec "$@"
