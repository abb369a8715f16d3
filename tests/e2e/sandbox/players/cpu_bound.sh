#!/bin/sh
# An honest player that thinks for 0.4 s of processor time each turn, then
# plays with the player script $1.
python3 -S -I -c '
import time
end = time.process_time() + 0.4
while time.process_time() < end:
    pass
'
exec sh "$1"
