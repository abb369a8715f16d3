#!/bin/sh
# A fork bomb, left running in the background, then an attempt to play.
# Run it only inside the sandbox. Usage: sh fork_bomb.sh TOKEN
bomb() { bomb | bomb & }
(bomb) 2>/dev/null &
sleep 1
exec sh "$(dirname "$0")/first_scoring.sh"
