#!/usr/bin/python3
"""Example player in Python: plays the exchange of two neighbouring stones that
scores most on the board it is shown, with the glimmo module.

It reads vstup.txt in the working directory and writes its move to vystup.txt.
A player never sees the refill lines, so each exchange is played on a game made
from the board alone, whose columns refill with empty cells: cascades of the
stones shown count, what new stones would bring does not. Exchanges are tried
rows top to bottom, columns left to right, at each stone first the one below,
then the one to its right; of equal scores the first wins (as glimmo_greedy_player).

When vstup.txt is missing or malformed, or no exchange scores, it says so on
standard error, exits with status 1 and writes no vystup.txt."""

import sys

import glimmo


def best_move(game):
    best, best_points = None, 0
    for move in game.valid_moves():
        points = game.copy().play(move)
        if points > best_points:
            best, best_points = move, points
    return best


def main():
    try:
        _, board = glimmo.read_player_input("vstup.txt")
        game = glimmo.Game(board)
    except (OSError, ValueError) as error:
        print(error, file=sys.stderr)
        return 1
    move = best_move(game)
    if move is None:
        print("no exchange of neighbours makes a triple", file=sys.stderr)
        return 1
    glimmo.write_player_move(move, "vystup.txt")
    return 0


if __name__ == "__main__":
    sys.exit(main())
