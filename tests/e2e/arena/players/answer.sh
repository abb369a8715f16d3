#!/bin/sh
# Writes its arguments as the first line of vystup.txt, whatever the board.
printf '%s\n' "$*" > vystup.txt
