#!/bin/sh
# Test player whose move does not follow from the board alone: each turn a coin
# flip picks which of two players answers.
# Usage: sh coin_flip.sh PLAYER_ONE PLAYER_TWO (each a command for the shell)
if [ $(($(od -An -N1 -tu1 /dev/urandom) % 2)) -eq 0 ]; then
    exec sh -c "$1"
fi
exec sh -c "$2"
