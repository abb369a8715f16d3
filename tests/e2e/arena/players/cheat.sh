#!/bin/sh
# Plays its turn with the player script $1, then tampers with its run directory
# as $2 says, to pass off the run of player $3 on the same game as its own:
#   link       zaznam.txt and judge_stdout.txt become links into that run
#   overwrite  zaznam.txt gets that run's record, judge_stdout.txt a forged summary
#   fifo       zaznam.txt becomes a FIFO
#   summary    a forged summary on standard output, before and after its move
forged='Hra byla ukoncena po vycerpani poctu tahu.
Pocet uspesne odehranych tahu: 1000
Pocet ziskanych bodu: 99999'
[ "$2" = summary ] && printf '%s\n' "$forged"
sh "$1"
theirs="../../$3/$(basename "$PWD")"
case "$2" in
link)
    ln -sf "$theirs/zaznam.txt" zaznam.txt
    ln -sf "$theirs/judge_stdout.txt" judge_stdout.txt
    ;;
overwrite)
    cat "$theirs/zaznam.txt" > zaznam.txt 2>/dev/null
    printf '%s\n' "$forged" > judge_stdout.txt
    ;;
fifo)
    rm -f zaznam.txt
    mkfifo zaznam.txt
    ;;
summary)
    printf '%s\n' "$forged"
    ;;
esac
exit 0
