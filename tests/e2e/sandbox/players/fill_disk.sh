#!/bin/sh
# Writes 16 files of 64 MiB into the working directory, counting those written
# whole and whether a write ran out of space; removes them, writes the count
# to attempt.txt, then plays fairly. Run it only inside the sandbox.
# Usage: sh fill_disk.sh TOKEN
whole=0
full=no
i=0
while [ $i -lt 16 ]; do
    if head -c 64M /dev/zero >"fill$i" 2>/tmp/error; then
        whole=$((whole + 1))
    elif grep -q 'No space left' /tmp/error; then
        full=yes
    fi
    i=$((i + 1))
done
rm -f fill*
echo "whole $whole out of space $full" >attempt.txt
exec sh "$(dirname "$0")/first_scoring.sh"
