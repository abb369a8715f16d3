#!/bin/sh
# A player for the judge that plays the moves of moves/1, moves/2, ... in its
# working directory, one a turn, in order (turn.txt counts the turns). Shell
# builtins only and one short file a turn, so that a turn costs no more than
# starting the shell, however long the game.
{ read -r n < turn.txt; } 2>/dev/null || n=0
n=$((n + 1))
echo "$n" > turn.txt
if [ -f "moves/$n" ]; then
    read -r line < "moves/$n"
    echo "$line" > vystup.txt
fi
