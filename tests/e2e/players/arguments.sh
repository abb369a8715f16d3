#!/bin/sh
# Writes the arguments it was given, one a line, to argumenty.txt and answers 1 1 2 1.
printf '%s\n' "$@" > argumenty.txt
printf '1 1 2 1\n' > vystup.txt
