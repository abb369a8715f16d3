#!/bin/sh
# Example player: plays the first exchange of two neighbouring stones that
# completes a triple. Run it as: sh first_scoring.sh
#
# It reads vstup.txt in the working directory:
#   line 1      the moves still to play, this one included
#   lines 2-9   the board, top row first, one digit 1 to 6 per stone
# (every line ends in CR LF), and writes vystup.txt with one line
#   column1 row1 column2 row2
# counted from 1: column 1 is the left column, row 1 the top row.
#
# Scan order: rows from top to bottom, in each row the columns from left to
# right; at each stone it tries first the exchange with the stone below it,
# then the one with the stone to its right. The first exchange after which the
# board holds three equal stones in a row or column is played.
#
# When vstup.txt is missing or malformed, or no exchange scores, it says so on
# standard error, exits with status 1 and writes no vystup.txt.

move=$(awk '
    { sub(/\r$/, "") }

    NR >= 2 && NR <= 9 {
        if ($0 !~ /^[1-6][1-6][1-6][1-6][1-6][1-6][1-6][1-6]$/) {
            bad = 1
            exit
        }
        for (c = 1; c <= 8; c++)
            stone[NR - 1, c] = substr($0, c, 1)
    }

    # Whether three equal stones stand next to each other in a row or column.
    function hasTriple(    r, c, s) {
        for (r = 1; r <= 8; r++)
            for (c = 1; c <= 8; c++) {
                s = stone[r, c]
                if (c <= 6 && stone[r, c + 1] == s && stone[r, c + 2] == s) return 1
                if (r <= 6 && stone[r + 1, c] == s && stone[r + 2, c] == s) return 1
            }
        return 0
    }

    function exchange(r1, c1, r2, c2,    s) {
        s = stone[r1, c1]
        stone[r1, c1] = stone[r2, c2]
        stone[r2, c2] = s
    }

    # Whether exchanging the two stones makes a triple (the board shown has none).
    function scores(r1, c1, r2, c2,    found) {
        exchange(r1, c1, r2, c2)
        found = hasTriple()
        exchange(r1, c1, r2, c2)
        return found
    }

    END {
        if (bad || NR < 9) {
            print "vstup.txt: expected a line with the moves left and 8 lines of 8 digits 1 to 6" | "cat 1>&2"
            exit 1
        }
        for (r = 1; r <= 8; r++)
            for (c = 1; c <= 8; c++) {
                if (r < 8 && scores(r, c, r + 1, c)) { print c, r, c, r + 1; exit 0 }
                if (c < 8 && scores(r, c, r, c + 1)) { print c, r, c + 1, r; exit 0 }
            }
        print "no exchange of neighbours makes a triple" | "cat 1>&2"
        exit 1
    }
' vstup.txt) || exit 1

printf '%s\n' "$move" > vystup.txt
