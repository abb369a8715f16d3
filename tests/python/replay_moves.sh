#!/bin/sh
# A player for the judge that plays the moves of moves.txt in its working
# directory, one a turn, in order (turn.txt counts the turns). Shell builtins
# only, so that a turn costs no more than starting the shell.
{ read -r n < turn.txt; } 2>/dev/null || n=0
n=$((n + 1))
echo "$n" > turn.txt
i=0
while IFS= read -r line; do
    i=$((i + 1))
    if [ "$i" -eq "$n" ]; then
        echo "$line" > vystup.txt
        break
    fi
done < moves.txt
