#!/bin/sh
# Test player: writes BYTES letters to its standard output every turn and ends
# no line, so that the judge's summary follows on the same line, then plays as
# PLAYER.
# Usage: sh no_line_end.sh BYTES PLAYER [ARGUMENT]...
bytes=$1
shift
head -c "$bytes" /dev/zero | tr '\0' x
exec "$@"
