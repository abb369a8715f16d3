#!/bin/sh
# Test player: keeps a copy of each vstup.txt it is shown, in KEEP, named by
# the count of copies before it plus one (the turn, when KEEP starts empty),
# then runs PLAYER with its arguments.
# Usage: sh keep_input.sh KEEP PLAYER [ARGUMENT]...
keep=$1
shift
count=0
for kept in "$keep"/*; do
    [ -e "$kept" ] && count=$((count + 1))
done
cp vstup.txt "$keep/$((count + 1))"
exec "$@"
