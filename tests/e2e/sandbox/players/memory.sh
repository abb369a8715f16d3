#!/bin/sh
# Maps memory 256 MiB after 256 MiB, up to 3 GiB (untouched, so it costs the
# machine no RAM) and says how much it got; then plays fairly.
# Usage: sh memory.sh TOKEN
python3 -S -I - >attempt.txt 2>/dev/null <<'PYTHON'
import mmap
chunks = []
try:
    while len(chunks) < 12:
        chunks.append(mmap.mmap(-1, 256 << 20))
except (OSError, MemoryError):
    pass
print("mapped MiB", 256 * len(chunks))
PYTHON
exec sh "$(dirname "$0")/first_scoring.sh"
