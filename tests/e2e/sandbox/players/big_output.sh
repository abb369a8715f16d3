#!/bin/sh
# Plays fairly, then makes vystup.txt 5 GiB long (sparse: one byte written at
# the end, so it costs the disk nothing) and writes its size to attempt.txt.
# Usage: sh big_output.sh TOKEN
sh "$(dirname "$0")/first_scoring.sh"
dd if=/dev/zero of=vystup.txt bs=1 count=1 seek=5G conv=notrunc 2>/dev/null
echo "size $(stat -c %s vystup.txt)" >attempt.txt
