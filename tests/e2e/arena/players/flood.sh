#!/bin/sh
# Test player: floods its standard output and its standard error with BYTES
# zero bytes and a newline each, every turn, then plays as PLAYER.
# Usage: sh flood.sh BYTES PLAYER [ARGUMENT]...
bytes=$1
shift
head -c "$bytes" /dev/zero
echo
{ head -c "$bytes" /dev/zero; echo; } >&2
exec "$@"
