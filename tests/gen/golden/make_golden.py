#!/usr/bin/env python3
"""Writes the golden game files of tests/gen/golden/ from the generator as the
README describes it, written here a second time in plain Python, so that the
C++ generator is checked against the documented algorithm and not against
itself. Run: python3 tests/gen/golden/make_golden.py tests/gen/golden"""

import os
import sys

MASK = (1 << 64) - 1


def splitmix64(seed):
    state = seed
    while True:
        state = (state + 0x9E3779B97F4A7C15) & MASK
        z = state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        yield z ^ (z >> 31)


def rotl(x, k):
    return ((x << k) | (x >> (64 - k))) & MASK


def xoshiro256starstar(seed):
    expand = splitmix64(seed)
    s = [next(expand) for _ in range(4)]
    while True:
        result = (rotl((s[1] * 5) & MASK, 7) * 9) & MASK
        t = (s[1] << 17) & MASK
        s[2] ^= s[0]
        s[3] ^= s[1]
        s[1] ^= s[2]
        s[0] ^= s[3]
        s[2] ^= t
        s[3] = rotl(s[3], 45)
        yield result


def below(raw, bound):
    limit = (1 << 64) - (1 << 64) % bound
    while True:
        x = next(raw)
        if x < limit:
            return x % bound


def has_triple(b):
    for r in range(8):
        for c in range(8):
            if c <= 5 and b[r][c] == b[r][c + 1] == b[r][c + 2]:
                return True
            if r <= 5 and b[r][c] == b[r + 1][c] == b[r + 2][c]:
                return True
    return False


def has_valid_move(b):
    for r in range(8):
        for c in range(8):
            for r2, c2 in ((r + 1, c), (r, c + 1)):
                if r2 < 8 and c2 < 8:
                    t = [row[:] for row in b]
                    t[r][c], t[r2][c2] = t[r2][c2], t[r][c]
                    if has_triple(t):
                        return True
    return False


def games(seed, minimum, maximum):
    raw = xoshiro256starstar(seed)
    while True:
        while True:
            board = [[1 + below(raw, 6) for _ in range(8)] for _ in range(8)]
            if not has_triple(board) and has_valid_move(board):
                break
        lines = []
        for _ in range(8):
            length = minimum
            if maximum > minimum:
                length += below(raw, maximum - minimum + 1)
            lines.append([1 + below(raw, 6) for _ in range(length)])
        yield board, lines


def describe(game, end):
    board, lines = game
    rows = ["".join(map(str, row)) for row in board] + ["".join(map(str, l)) for l in lines]
    return "".join(row + end for row in rows).encode()


# (file name, seed, minimum, maximum, line end, games in the file's set)
GOLDEN = [
    ("game-20261216-1.txt", 20261216, 256, 256, "\n", 1),
    ("game-18446744073709551615-3.txt", 18446744073709551615, 8, 40, "\r\n", 3),
]

if __name__ == "__main__":
    directory = sys.argv[1]
    for name, seed, minimum, maximum, end, index in GOLDEN:
        stream = games(seed, minimum, maximum)
        for _ in range(index):
            game = next(stream)
        with open(os.path.join(directory, name), "wb") as out:
            out.write(describe(game, end))
