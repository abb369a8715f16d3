#!/bin/sh
# Makes a chain of 1000 directories, each named d and holding level.txt with
# its depth, writes how deep it got to attempt.txt, then plays fairly.
# Usage: sh deep_chain.sh TOKEN
top=$(pwd)
i=1
while [ $i -le 1000 ]; do
    mkdir d && cd d || break
    echo $i >level.txt
    i=$((i + 1))
done
cd "$top" || exit 1
echo "made $((i - 1))" >attempt.txt
exec sh "$(dirname "$0")/first_scoring.sh"
