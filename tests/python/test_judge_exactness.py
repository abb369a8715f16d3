"""Games played through the module and through the built glimmo_judge, whose
player replays the moves the module chose: the same boards and points turn by
turn, the same ending. Generated games with refill lines around 256 colours
(long enough games for the refill cursors to wrap) and the bundled games."""

import pathlib
import random
import subprocess

import pytest

import glimmo
from conftest import GAMES_DIR, run_gen

REPLAY_PLAYER = pathlib.Path(__file__).with_name("replay_moves.sh")
MOVES_USED_UP = "Hra byla ukoncena po vycerpani poctu tahu."
NO_VALID_MOVE = "Hra byla ukoncena, protoze nejsou k dispozici zadne platne tahy."
SCORES_NOTHING = "Hra byla ukoncena z duvodu chyby: Zvoleny tah nevytvori zadnou stejnobarevnou trojici v rade!"


def board_lines(board):
    return ["".join(str(v) for v in row) for row in board]


def any_scoring_exchange(game, rng):
    """Some exchange of two cells anywhere on the board that scores, or None."""
    for _ in range(200):
        move = tuple(rng.randint(1, 8) for _ in range(4))
        if game.copy().play(move) > 0:
            return move
    return None


def choose_game(game, rng, max_moves, end_with_nothing):
    """Plays up to max_moves random scoring moves (mostly neighbour exchanges);
    returns the turns as (board before, move, points) and the expected end."""
    turns = []
    while len(turns) < max_moves:
        moves = game.valid_moves()
        if not moves:
            return turns, NO_VALID_MOVE
        move = (rng.random() < 0.1 and any_scoring_exchange(game, rng)) or rng.choice(moves)
        before = board_lines(game.board)
        turns.append((before, move, game.play(move)))
    if end_with_nothing:
        for move in [(1, 1, 1, 1)] + [tuple(rng.randint(1, 8) for _ in range(4)) for _ in range(100)]:
            if game.copy().play(move) == 0:
                turns.append((board_lines(game.board), move, 0))
                return turns, SCORES_NOTHING
    return turns, MOVES_USED_UP


def play_through_judge(judge, game_path, turns, end, workdir):
    moves = [turn[1] for turn in turns]
    (workdir / "moves").mkdir()
    for number, move in enumerate(moves, start=1):
        (workdir / "moves" / str(number)).write_text(" ".join(map(str, move)) + "\n")
    count = len(moves) + (1 if end == NO_VALID_MOVE else 0)
    run = subprocess.run([judge, str(game_path), str(count), f"sh '{REPLAY_PLAYER}'"],
                         cwd=workdir, capture_output=True, text=True, timeout=600)
    assert run.returncode == 0, run.stderr
    return run.stdout, (workdir / "zaznam.txt").read_bytes().decode()


def check_record(record, summary, turns, end):
    lines = record.split("\r\n")
    assert lines.pop() == ""
    total = 0
    played = 0
    count = len(turns) + (1 if end == NO_VALID_MOVE else 0)
    for index, (board, move, points) in enumerate(turns):
        turn = lines[12 * index:12 * index + 12]
        where = f"turn {index + 1}"
        assert turn[0] == f"Pocet tahu do konce hry: {count - index}", where
        assert turn[1:9] == board, where
        assert turn[10] == "Pocitacova inteligence vratila nasledujici tah: " + " ".join(map(str, move)), where
        if points == 0:
            assert len(turn) == 11 and end == SCORES_NOTHING, where
            break
        total += points
        played += 1
        assert turn[11] == f"Pocet bodu za zvoleny tah: {points}, pocet bodu celkem: {total}", where
    expected_lines = 12 * played + (11 if end == SCORES_NOTHING else 0)
    assert len(lines) == expected_lines
    assert summary == f"{end}\nPocet uspesne odehranych tahu: {played}\nPocet ziskanych bodu: {total}\n"


CASES = [
    # (name, refill length option or a bundled game, seed, moves, end with a move that scores nothing)
    # seeds whose games last long enough for some column to deal more stones
    # than its line holds, so that its cursor starts again from 0
    ("255", 13, 400, False),
    ("256", 11, 400, True),
    ("257", 12, 400, False),
    ("8-300", 14, 200, False),
    ("8", 15, 100, True),
    ("example.txt", 16, 50, False),
    ("cascade.txt", 17, 50, True),
    ("long.txt", 18, 200, False),
]


@pytest.mark.parametrize("source, seed, max_moves, end_with_nothing", CASES, ids=[c[0] for c in CASES])
def test_module_and_judge_agree_turn_by_turn(judge, glimmo_cli, tmp_path, source, seed, max_moves,
                                             end_with_nothing):
    if source.endswith(".txt"):
        game_path = GAMES_DIR / source
    else:
        game_path = tmp_path / "game.txt"
        game_path.write_bytes(run_gen(glimmo_cli, "--seed", str(seed), "--refill-length", source))
    game = glimmo.Game.load(str(game_path))
    turns, end = choose_game(game, random.Random(seed), max_moves, end_with_nothing)
    workdir = tmp_path / "judge"
    workdir.mkdir()
    summary, record = play_through_judge(judge, game_path, turns, end, workdir)
    check_record(record, summary, turns, end)
