#!/bin/sh
# Makes a chain of 1000 directories, each named d and holding level.txt with
# its depth, then plays fairly. Outside a sandbox, with a second argument
# MARKER, it makes the chain only when MARKER does not exist yet (and makes
# MARKER), and then waits instead of playing: the arena is to be stopped there.
# Usage: sh deep_chain.sh TOKEN [MARKER]
top=$(pwd)
if [ -n "$2" ] && [ -e "$2" ]; then
    exec sh "$(dirname "$0")/first_scoring.sh"
fi
i=1
while [ $i -le 1000 ]; do
    mkdir d && cd d || break
    echo $i >level.txt
    i=$((i + 1))
done
cd "$top" || exit 1
echo "made $((i - 1))" >attempt.txt
if [ -n "$2" ]; then
    : >"$2"
    exec sleep 600
fi
exec sh "$(dirname "$0")/first_scoring.sh"
