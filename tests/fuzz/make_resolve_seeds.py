#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_resolve into corpus/resolve (layout in fuzz_resolve.cpp)."""
import os

here = os.path.dirname(os.path.abspath(__file__))


def encode(move, rows, sequences, cursors):
    out = bytearray(move)
    for row in rows:
        out += bytes(int(ch) - 1 for ch in row)
    for seq, cursor in zip(sequences, cursors):
        n = len(seq) - 8
        out += bytes([n & 0xFF, n >> 8, cursor])
        out += bytes(int(ch) - 1 for ch in seq)
    return bytes(out)


def main():
    d = os.path.join(here, "corpus", "resolve")
    os.makedirs(d, exist_ok=True)
    example_rows = ["12341234", "23412341", "34166412", "41234123",
                    "12341234", "23512341", "34523412", "41254123"]
    example_seqs = ["12345612", "23456123", "65432165", "12345612",
                    "23456123", "34561234", "45612345", "56123456"]
    seeds = {
        # Move (column1, row1, column2, row2) 0-based: the bottom cells of columns 2 and 3.
        "two_wave_cascade": encode([2, 7, 3, 7], example_rows, example_seqs, [0] * 8),
        "same_cell_twice": encode([4, 4, 4, 4], example_rows, example_seqs, [0] * 8),
        "one_colour_board": encode([0, 0, 7, 7], ["1" * 8] * 8,
                                   ["123456" * 50] * 4 + ["1234567"[:6] * 2 + "12"] * 4,
                                   [254, 250, 3, 0, 0, 1, 5, 13]),
        # One colour throughout a column's sequence can cascade without end.
        "endless_cascade": encode([2, 7, 3, 7], example_rows, ["11111111"] * 8, [0] * 8),
        "long_sequences_far_cursor": encode([1, 0, 6, 7], example_rows,
                                            [("654321" * 50)[: 256 + c * 6] for c in range(8)],
                                            [255, 254, 200, 100, 9, 8, 7, 250]),
    }
    for name, data in seeds.items():
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
