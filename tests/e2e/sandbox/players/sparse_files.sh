#!/bin/sh
# Makes 17 sparse files of 15 MiB in the working directory, which take no room
# in the sandbox's tmpfs but 255 MiB written out whole, writes how many it
# made to attempt.txt, then plays fairly.
# Usage: sh sparse_files.sh TOKEN
made=0
i=0
while [ $i -lt 17 ]; do
    truncate -s 15M "sparse$i" && made=$((made + 1))
    i=$((i + 1))
done
echo "made $made" >attempt.txt
exec sh "$(dirname "$0")/first_scoring.sh"
