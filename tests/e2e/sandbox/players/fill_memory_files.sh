#!/bin/sh
# Writes files of 32 MiB into /tmp, /dev/shm and / until they are refused,
# up to 2 GiB in all; writes how many MiB it held to attempt.txt, then plays
# fairly. Run it only inside the sandbox.
# Usage: sh fill_memory_files.sh TOKEN
held=0
for place in /tmp /dev/shm /; do
    i=0
    while [ $held -lt 2048 ] && head -c 32M /dev/zero >"$place/fill$i" 2>/dev/null; do
        held=$((held + 32))
        i=$((i + 1))
    done
done
echo "held MiB $held" >attempt.txt
exec sh "$(dirname "$0")/first_scoring.sh"
