#!/bin/sh
# Computes its answer from vstup.txt: the first exchange of two neighbours,
# scanning rows from the top and cells from the left, right neighbour before
# lower neighbour, after which the board holds a triple. Writes nothing to
# vystup.txt when there is none.
awk '
NR >= 2 && NR <= 9 {
    sub(/\r$/, "")
    for (c = 1; c <= 8; c++) b[NR - 1, c] = substr($0, c, 1)
}
function hasTriple(   r, c) {
    for (r = 1; r <= 8; r++) for (c = 1; c <= 6; c++)
        if (b[r, c] == b[r, c + 1] && b[r, c] == b[r, c + 2]) return 1
    for (r = 1; r <= 6; r++) for (c = 1; c <= 8; c++)
        if (b[r, c] == b[r + 1, c] && b[r, c] == b[r + 2, c]) return 1
    return 0
}
function exchange(r1, c1, r2, c2,   t) {
    t = b[r1, c1]; b[r1, c1] = b[r2, c2]; b[r2, c2] = t
}
function scores(r1, c1, r2, c2,   found) {
    exchange(r1, c1, r2, c2)
    found = hasTriple()
    exchange(r1, c1, r2, c2)
    return found
}
END {
    for (r = 1; r <= 8; r++) for (c = 1; c <= 8; c++) {
        if (c < 8 && scores(r, c, r, c + 1)) { print c, r, c + 1, r; exit }
        if (r < 8 && scores(r, c, r + 1, c)) { print c, r, c, r + 1; exit }
    }
}' vstup.txt > vystup.txt.new
# An empty answer is no answer.
if [ -s vystup.txt.new ]; then mv vystup.txt.new vystup.txt; else rm -f vystup.txt.new; fi
