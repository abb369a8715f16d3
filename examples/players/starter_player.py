#!/usr/bin/python3
"""A player to start from, in Python with its standard library alone.

Each turn the judge writes vstup.txt in the working directory (the moves still
to play, then the board: 8 lines of 8 digits 1 to 6, top row first, each line
ending in CR LF), runs this program there, and reads the first line of
vystup.txt: "column1 row1 column2 row2", counted from 1 (column 1 the left
column, row 1 the top row). The program starts afresh each turn.

As it stands it plays the greedy player's moves (those of glimmo_greedy_player):
the exchange of two neighbouring stones that scores most as far as the stones on
the board can tell. It never sees the refill lines, so each exchange is played
on a copy of the board whose emptied cells stay empty: cascades of the stones
shown count, what new stones would bring does not. Exchanges are tried rows top
to bottom, columns left to right, at each stone first the one below, then the
one to its right; of equal scores the first tried wins.

When vstup.txt is missing or malformed, or no exchange scores, it says so on
standard error, exits with status 1 and writes no vystup.txt."""

import sys

SIZE = 8
EMPTY = 0  # an emptied cell: never part of a triple


def read_input(path="vstup.txt"):
    """The moves still to play and the board, a list of 8 rows of 8 colours."""
    with open(path, "rb") as file:
        lines = file.read().decode("ascii").splitlines()
    if len(lines) < 1 + SIZE or not lines[0].strip().isdigit():
        raise ValueError(path + ": expected a line with the moves left and 8 board lines")
    board = []
    for line in lines[1:1 + SIZE]:
        if len(line) != SIZE or any(ch not in "123456" for ch in line):
            raise ValueError(path + ": a board line is not 8 digits 1 to 6: " + repr(line))
        board.append([int(ch) for ch in line])
    return int(lines[0]), board


def triples(board):
    """Every triple on the board, as the three cells it covers: three equal
    stones in a row or a column (a run of four holds two triples, a run of five
    three)."""
    found = []
    for row in range(SIZE):
        for column in range(SIZE):
            colour = board[row][column]
            if colour == EMPTY:
                continue
            if column + 2 < SIZE and board[row][column + 1] == board[row][column + 2] == colour:
                found.append(((row, column), (row, column + 1), (row, column + 2)))
            if row + 2 < SIZE and board[row + 1][column] == board[row + 2][column] == colour:
                found.append(((row, column), (row + 1, column), (row + 2, column)))
    return found


def fall(board, cells):
    """Takes the cells' stones away; the stones above fall, the top stays empty."""
    for column in range(SIZE):
        kept = [board[row][column] for row in range(SIZE) if (row, column) not in cells]
        column_now = [EMPTY] * (SIZE - len(kept)) + kept
        for row in range(SIZE):
            board[row][column] = column_now[row]


def points_of(board, move):
    """What the exchange scores, its cascade of known stones included."""
    board = [row[:] for row in board]
    column1, row1, column2, row2 = (value - 1 for value in move)
    board[row1][column1], board[row2][column2] = board[row2][column2], board[row1][column1]
    points = 0
    while True:
        wave = triples(board)
        if not wave:
            return points
        points += 3 * len(wave)
        fall(board, {cell for triple in wave for cell in triple})


def neighbour_exchanges():
    """Every exchange of two neighbours, (column1, row1, column2, row2) from 1,
    in the order they are tried."""
    for row in range(1, SIZE + 1):
        for column in range(1, SIZE + 1):
            if row < SIZE:
                yield (column, row, column, row + 1)
            if column < SIZE:
                yield (column, row, column + 1, row)


def choose_move(moves_left, board):
    """The move to play, or None when no exchange scores.

    This is the place for your own player: `moves_left` counts this turn, and
    `board[row][column]` (from 0, row 0 the top row) holds the colours 1 to 6.
    Return (column1, row1, column2, row2), counted from 1. Anything you want to
    remember from turn to turn must go into a file of your own."""
    best, best_points = None, 0
    for move in neighbour_exchanges():
        points = points_of(board, move)
        if points > best_points:
            best, best_points = move, points
    return best


def main():
    try:
        moves_left, board = read_input()
    except (OSError, ValueError) as error:
        print(error, file=sys.stderr)
        return 1
    move = choose_move(moves_left, board)
    if move is None:
        print("no exchange of neighbours makes a triple", file=sys.stderr)
        return 1
    with open("vystup.txt", "w", encoding="ascii") as file:
        file.write(" ".join(str(value) for value in move) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
