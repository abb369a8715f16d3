"""The rules told plainly, for checking the module's waves: exchange; while some
window of three in a row or column holds one colour (not 0), score 3 for each
such window, take all their stones away, let the rest fall and deal new stones
into each column from its own refill line, the first dealt landing lowest. A
column's cursor runs through the first 256 colours of its line at most and starts
again at 0 after the line's end."""


def triples(board):
    found = []
    for r in range(8):
        for c in range(8):
            colour = board[r][c]
            if colour == 0:
                continue
            if c <= 5 and board[r][c + 1] == colour == board[r][c + 2]:
                found.append([(r, c), (r, c + 1), (r, c + 2)])
            if r <= 5 and board[r + 1][c] == colour == board[r + 2][c]:
                found.append([(r, c), (r + 1, c), (r + 2, c)])
    return found


class Endless(Exception):
    """The cascade came back to a board and cursors it had before: it never ends."""


def play_waves(board, refill, cursors, move):
    """Returns (points, waves, board, cursors); waves as (board rows, points).
    Raises Endless for a cascade that repeats itself."""
    board = [list(row) for row in board]
    cursors = list(cursors)
    c1, r1, c2, r2 = (v - 1 for v in move)
    board[r1][c1], board[r2][c2] = board[r2][c2], board[r1][c1]
    waves = []
    seen = set()
    while True:
        state = (tuple(map(tuple, board)), tuple(cursors))
        if state in seen:
            raise Endless()
        seen.add(state)
        found = triples(board)
        if not found:
            break
        marked = {cell for triple in found for cell in triple}
        for c in range(8):
            kept = [board[r][c] for r in range(8) if (r, c) not in marked]
            missing = 8 - len(kept)
            dealt = []
            for _ in range(missing):
                line = refill[c]
                dealt.append(line[cursors[c]])
                cursors[c] = (cursors[c] + 1) % 256
                if cursors[c] >= len(line):
                    cursors[c] = 0
            column = list(reversed(dealt)) + kept
            for r in range(8):
                board[r][c] = column[r]
        waves.append(([row[:] for row in board], 3 * len(found)))
    return sum(points for _, points in waves), waves, board, cursors


def read_game(path):
    lines = open(path, "rb").read().decode().replace("\r", "").split("\n")
    board = [[int(ch) for ch in line] for line in lines[:8]]
    refill = [[int(ch) for ch in line] for line in lines[8:16]]
    return board, refill
