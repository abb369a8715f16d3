#!/bin/sh
# Sleeps the given number of seconds, then answers 1 1 2 1.
sleep "$1"
printf '1 1 2 1\n' > vystup.txt
