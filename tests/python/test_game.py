"""glimmo.Game: loading, generating, copying, the scoring exchanges, and moves
played as the judge plays them, checked against a plain model of the rules."""

import copy
import random

import numpy as np
import pytest

import glimmo
from conftest import E2E_GAMES_DIR, GAMES_DIR, run_gen
from rules_model import Endless, play_waves, read_game, triples

BUNDLED = sorted(GAMES_DIR.glob("*.txt"))
ENDLESS_MESSAGE = "Vyhodnoceni tahu neskoncilo ani po 1000000 vlnach!"


def neighbour_exchanges():
    for r in range(1, 9):
        for c in range(1, 9):
            if r < 8:
                yield (c, r, c, r + 1)
            if c < 8:
                yield (c, r, c + 1, r)


def scores(game, move):
    return game.copy().play(move) > 0


def random_games(count, seed):
    rng = random.Random(seed)
    for index in range(count):
        game = glimmo.Game.generate(seed * 1000 + index, rng.choice([8, 20, 256, (8, 300)]))
        for _ in range(rng.randrange(0, 60)):
            moves = game.valid_moves()
            if not moves:
                break
            game.play(rng.choice(moves))
        yield game


def test_board_is_an_8x8_uint8_copy_row_1_first():
    game = glimmo.Game.load(GAMES_DIR / "example.txt")
    board = game.board
    assert board.shape == (8, 8) and board.dtype == np.uint8
    assert "".join(map(str, board[0])) == "12241234"
    board[0, 0] = 6
    assert game.board[0, 0] == 1


@pytest.mark.parametrize("path", BUNDLED, ids=lambda p: p.name)
def test_bundled_games_load_as_the_file_says(path):
    board, _ = read_game(path)
    assert glimmo.Game.load(str(path)).board.tolist() == board


@pytest.mark.parametrize(
    "name, message",
    [
        ("missing.txt", "Nelze nacist soubor '{path}' s herni plochou!"),
        ("short_line.txt", "Radek 3 hraci plochy neobsahuje 8 znaku!"),
        ("triple.txt", "Nacitana hraci plocha obsahuje stejnobarevne sledy!"),
        ("short_refill.txt", "Radek 2 popisu doplnovacich kamenu neobsahuje alespon 8 znaku!"),
    ],
)
def test_a_refused_game_file_raises_the_judges_message(tmp_path, name, message):
    rows = ["12241234", "23412341", "34123412", "41234123"] * 2
    refill = ["12345612"] * 8
    if name == "short_line.txt":
        rows[2] = "3412341"
    if name == "triple.txt":
        rows[0] = "11141234"
    if name == "short_refill.txt":
        refill[1] = "1234561"
    path = tmp_path / name
    if name != "missing.txt":
        path.write_text("\n".join(rows + refill) + "\n")
    with pytest.raises(ValueError) as error:
        glimmo.Game.load(str(path))
    assert str(error.value) == message.format(path=path)


def test_generate_gives_the_game_of_glimmo_gen(glimmo_cli, tmp_path):
    for seed, length, option in [(0, 256, "256"), (18446744073709551615, (8, 40), "8-40"),
                                 (20261216, 255, "255")]:
        path = tmp_path / f"game-{seed}.txt"
        path.write_bytes(run_gen(glimmo_cli, "--seed", str(seed), "--refill-length", option))
        generated = glimmo.Game.generate(seed, length)
        loaded = glimmo.Game.load(str(path))
        assert generated.board.tolist() == loaded.board.tolist()
        # The same refill lines: the same game through many moves.
        rng = random.Random(seed)
        for _ in range(300):
            moves = generated.valid_moves()
            assert moves == loaded.valid_moves()
            if not moves:
                break
            move = rng.choice(moves)
            assert generated.play(move) == loaded.play(move)
            assert generated.board.tolist() == loaded.board.tolist()
        assert generated.refill_cursors == loaded.refill_cursors


def test_valid_moves_are_exactly_the_scoring_neighbour_exchanges():
    for game in random_games(40, 1):
        expected = [move for move in neighbour_exchanges() if scores(game, move)]
        assert game.valid_moves() == expected
        assert game.has_valid_move() == bool(expected)


def check_against_model(game, board, refill, moves_to_play, rng):
    cursors = [0] * 8
    for _ in range(moves_to_play):
        moves = game.valid_moves()
        if not moves:
            break
        move = rng.choice(moves)
        try:
            expected_points, expected_waves, board, cursors = play_waves(board, refill, cursors, move)
        except Endless:
            with pytest.raises(glimmo.EndlessCascadeError):
                game.play(move)
            return
        before = game.copy()
        points, waves = game.play(move, waves=True)
        assert points == expected_points
        assert [(w.tolist(), p) for w, p in waves] == expected_waves
        assert game.board.tolist() == board
        assert list(game.refill_cursors) == cursors
        assert before.play(move) == points  # without waves: the same
        assert before.board.tolist() == board


@pytest.mark.parametrize("name", ["cascade.txt", "long.txt", "example.txt"])
def test_bundled_games_match_the_plain_rules_wave_by_wave(name):
    board, refill = read_game(GAMES_DIR / name)
    check_against_model(glimmo.Game.load(str(GAMES_DIR / name)), board, refill, 200,
                        random.Random(name))


@pytest.mark.parametrize("length", ["8", "9", "255", "256", "257", "8-300"])
def test_generated_games_match_the_plain_rules_wave_by_wave(glimmo_cli, tmp_path, length):
    for seed in range(2):
        path = tmp_path / f"game-{seed}.txt"
        path.write_bytes(run_gen(glimmo_cli, "--seed", str(seed), "--refill-length", length))
        board, refill = read_game(path)
        check_against_model(glimmo.Game.load(str(path)), board, refill, 500, random.Random(seed))


def test_the_cascade_game_has_its_waves():
    game = glimmo.Game.load(str(GAMES_DIR / "cascade.txt"))
    board, refill = read_game(GAMES_DIR / "cascade.txt")
    (move,) = game.valid_moves()
    points, waves = game.play(move, waves=True)
    expected_points, expected_waves, _, _ = play_waves(board, refill, [0] * 8, move)
    assert len(waves) > 1 and points == expected_points
    assert [(w.tolist(), p) for w, p in waves] == expected_waves
    assert not triples(waves[-1][0].tolist())


def test_any_two_cells_can_be_exchanged():
    rows = ["11231234", "23412341", "34123412", "41234123",
            "12341234", "23412341", "34123412", "41234156"]
    refill = read_game(GAMES_DIR / "example.txt")[1]
    game = glimmo.Game([[int(ch) for ch in row] for row in rows], refill)
    before = game.board
    assert game.play((1, 1, 1, 1)) == 0  # the same cell: nothing happens
    assert (game.board == before).all()
    # The 2 at column 3, row 1 for the 1 at column 1, row 5: row 1 starts 111.
    board = [[int(ch) for ch in row] for row in rows]
    expected, _, expected_board, _ = play_waves(board, refill, [0] * 8, (3, 1, 1, 5))
    assert game.play((3, 1, 1, 5)) == expected >= 3
    assert game.board.tolist() == expected_board


def test_a_move_that_scores_nothing_changes_nothing():
    game = glimmo.Game.load(str(GAMES_DIR / "example.txt"))
    board, cursors = game.board, game.refill_cursors
    assert game.play((8, 8, 8, 7)) == 0
    assert game.play((8, 8, 8, 7), waves=True) == (0, [])
    assert (game.board == board).all() and game.refill_cursors == cursors


def test_copies_are_independent():
    game = glimmo.Game.load(str(GAMES_DIR / "long.txt"))
    for other in (game.copy(), copy.copy(game), copy.deepcopy(game)):
        move = other.valid_moves()[0]
        other.play(move)
        assert other.board.tolist() != game.board.tolist()
    assert game.board.tolist() == read_game(GAMES_DIR / "long.txt")[0]


def test_an_endless_cascade_raises_the_judges_message_and_changes_nothing():
    game = glimmo.Game.load(str(E2E_GAMES_DIR / "endless_cascade.txt"))
    board, cursors = game.board, game.refill_cursors
    with pytest.raises(glimmo.EndlessCascadeError, match="^" + ENDLESS_MESSAGE + "$"):
        game.play((3, 8, 4, 8))
    assert isinstance(glimmo.EndlessCascadeError(""), RuntimeError)
    assert (game.board == board).all() and game.refill_cursors == cursors


def test_a_player_side_game_refills_with_empty_cells():
    rows = ["12241234", "23412341", "34123412", "41234123"] * 2
    game = glimmo.Game([[int(ch) for ch in row] for row in rows])
    assert game.play((1, 1, 1, 2)) == 3
    assert game.board[0].tolist()[0] == 0


BAD_MOVES = [
    ((0, 1, 1, 2), ValueError),
    ((1, 1, 1, 9), ValueError),
    ((1, 1, 1), ValueError),
    ((1, 1, 1, 2, 3), ValueError),
    ((1.0, 1, 1, 2), TypeError),
    (("1", 1, 1, 2), TypeError),
    ("1112", TypeError),
    (None, TypeError),
    (12, TypeError),
    ((-1, 1, 1, 2), ValueError),
    ((2**70, 1, 1, 2), TypeError),
]


@pytest.mark.parametrize("move, error", BAD_MOVES, ids=repr)
def test_a_bad_move_raises_a_clear_error(move, error):
    game = glimmo.Game.load(str(GAMES_DIR / "example.txt"))
    with pytest.raises(error, match="move"):
        game.play(move)
    assert game.board.tolist() == read_game(GAMES_DIR / "example.txt")[0]


def test_moves_may_be_lists_and_numpy_arrays():
    game = glimmo.Game.load(str(GAMES_DIR / "example.txt"))
    assert game.copy().play([1, 1, 1, 2]) == 3
    assert game.copy().play(np.array([1, 1, 1, 2], dtype=np.int8)) == 3


@pytest.mark.parametrize(
    "board, refill, error",
    [
        (np.ones((8, 7), dtype=np.uint8), None, ValueError),
        (np.full((8, 8), 7), None, ValueError),
        (np.zeros((8, 8)), None, TypeError),
        ("12345678", None, TypeError),
        ([[1, 2] * 4, [3, 4] * 4] * 4, [[1] * 7] * 8, ValueError),
        ([[1, 2] * 4, [3, 4] * 4] * 4, [[1] * 8] * 7, ValueError),
        ([[1, 2] * 4, [3, 4] * 4] * 4, [[0] * 8] * 8, ValueError),
        ([[1, 1, 1, 2, 3, 4, 5, 6]] + [[1, 2] * 4, [3, 4] * 4] * 3 + [[5] * 8], None, ValueError),
    ],
)
def test_a_bad_board_or_refill_raises_a_clear_error(board, refill, error):
    with pytest.raises(error):
        glimmo.Game(board, refill)


@pytest.mark.parametrize(
    "seed, length, error",
    [(-1, 256, ValueError), (2**64, 256, ValueError), (1.5, 256, TypeError), (1, 7, ValueError),
     (1, 1000001, ValueError), (1, (20, 10), ValueError), (1, "256", TypeError)],
)
def test_generate_refuses_bad_seeds_and_lengths(seed, length, error):
    with pytest.raises(error):
        glimmo.Game.generate(seed, length)
