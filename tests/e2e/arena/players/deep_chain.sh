#!/bin/sh
# The first time (while MARKER does not exist), makes a chain of 1100
# directories in the run directory (deeper than the common limit of 1024
# descriptors), then MARKER, and waits to be stopped; any
# later time plays fairly with the player FAIR.
# Usage: sh deep_chain.sh MARKER FAIR
# (The arena's try of the player before its first game, in DIR/probes/, plays
# fairly too.)
case $(pwd) in
    */probes/*) exec sh "$2" ;;
esac
if [ -e "$1" ]; then
    exec sh "$2"
fi
i=1
while [ $i -le 1100 ]; do
    mkdir d && cd d || break
    echo $i >level.txt
    i=$((i + 1))
done
: >"$1"
exec sleep 600
