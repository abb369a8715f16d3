"""glimmo.VecGame against single games: the games of `glimmo gen --count` in
order, steps that equal Game.play, endings, autoreset from the same stream, the
move cap, and bad actions or arguments refused before any game moves."""

import random
import re
import threading

import numpy as np
import pytest

import glimmo
from conftest import game_set


def choose_actions(mirrors, rng):
    """Mostly valid moves, sometimes an exchange that may score nothing."""
    actions = []
    for game in mirrors:
        moves = game.valid_moves()
        if moves and rng.random() < 0.9:
            actions.append(rng.choice(moves))
        else:
            actions.append(tuple(rng.randint(1, 8) for _ in range(4)))
    return np.array(actions)


@pytest.mark.parametrize("max_steps", [None, 7])
def test_steps_equal_single_games_with_autoreset_from_the_stream(glimmo_cli, tmp_path, max_steps):
    n, seed = 5, 99
    stream = iter(game_set(glimmo_cli, tmp_path, seed, 300, "8-40"))
    vec = glimmo.VecGame(n, seed, refill_length=(8, 40), max_steps=max_steps,
                         autoreset_mode="same_step")
    assert vec.num_envs == len(vec) == n
    observations, info = vec.reset()
    assert info == {}
    mirrors = [next(stream) for _ in range(n)]
    steps = [0] * n
    assert observations.shape == (n, 8, 8) and observations.dtype == np.uint8
    assert observations.tolist() == [g.board.tolist() for g in mirrors]
    rng = random.Random(1)
    finished_games = 0
    for _ in range(120):
        actions = choose_actions(mirrors, rng)
        observations, rewards, terminated, truncated, info = vec.step(actions)
        assert rewards.dtype == np.float64 and terminated.dtype == truncated.dtype == bool
        for i, game in enumerate(mirrors):
            points = game.play(tuple(actions[i]))
            steps[i] += 1
            assert rewards[i] == points
            ended = points == 0 or not game.has_valid_move()
            capped = not ended and max_steps is not None and steps[i] >= max_steps
            assert terminated[i] == ended and truncated[i] == capped
            assert info["_final_observation"][i] == (ended or capped)
            assert not info["endless_cascade"][i]
            if ended or capped:
                assert info["final_observation"][i].tolist() == game.board.tolist()
                mirrors[i] = next(stream)
                steps[i] = 0
                finished_games += 1
            assert observations[i].tolist() == mirrors[i].board.tolist()
    assert finished_games > 10
    assert vec.observations().tolist() == [g.board.tolist() for g in mirrors]


def test_reset_with_a_seed_starts_that_stream_again(glimmo_cli, tmp_path):
    games = game_set(glimmo_cli, tmp_path, 7, 6)
    vec = glimmo.VecGame(3, 1)
    observations, _ = vec.reset(seed=7)
    assert observations.tolist() == [g.board.tolist() for g in games[:3]]
    observations, _ = vec.reset()
    assert observations.tolist() == [g.board.tolist() for g in games[3:6]]


@pytest.mark.parametrize("dtype", [None, bool, np.int8])
def test_the_valid_move_mask_lists_the_valid_moves(dtype):
    vec = glimmo.VecGame(8, 3)
    vec.reset()
    mask = vec.valid_move_mask() if dtype is None else vec.valid_move_mask(dtype=dtype)
    assert mask.shape == (8, 112) and mask.dtype == (dtype or bool)
    exchanges = [tuple(int(v) for v in row) for row in glimmo.NEIGHBOUR_EXCHANGES]
    for i, board in enumerate(vec.observations()):
        game = glimmo.Game(board)
        assert [m for m, ok in zip(exchanges, mask[i]) if ok] == game.valid_moves()


@pytest.mark.parametrize(
    "actions, error",
    [
        (np.ones((3, 4), dtype=np.int64), ValueError),  # n is 2
        (np.ones((2, 3), dtype=np.int64), ValueError),
        (np.ones((2, 4, 1), dtype=np.int64), ValueError),
        (np.ones((2, 4)), TypeError),
        (np.full((2, 4), 9), ValueError),
        (np.zeros((2, 4), dtype=np.uint8), ValueError),
        ([[1, 1, 1, 2], [1, 1, 1]], TypeError),
        ("1112", TypeError),
        (None, TypeError),
    ],
)
def test_bad_actions_are_refused_before_any_game_moves(actions, error):
    vec = glimmo.VecGame(2, 5)
    before = vec.observations()
    with pytest.raises(error):
        vec.step(actions)
    assert (vec.observations() == before).all()


@pytest.mark.parametrize(
    "arguments, error",
    [((0, 1), ValueError), ((2, -1), ValueError), ((2, 1.5), TypeError),
     ((2, 1, 7), ValueError), ((2, 1, 256, 0), ValueError)],
)
def test_bad_construction_is_refused(arguments, error):
    with pytest.raises(error):
        glimmo.VecGame(*arguments)


MAX_STEPS_RANGE = "max_steps is a whole number from 1 to 2**64 - 1, or None"


@pytest.mark.parametrize(
    "max_steps, error",
    [(0, ValueError), (-1, ValueError), (2**64, ValueError), (1.5, TypeError), ("7", TypeError)],
)
def test_a_bad_max_steps_is_named_with_what_it_may_be(max_steps, error):
    with pytest.raises(error, match="^" + re.escape(MAX_STEPS_RANGE) + "$"):
        glimmo.VecGame(2, 1, max_steps=max_steps)


def test_the_largest_max_steps_is_taken():
    vec = glimmo.VecGame(2, 1, max_steps=2**64 - 1)
    _, _, _, truncated, _ = vec.step(np.ones((2, 4), dtype=np.int64))
    assert not truncated.any()


def test_steps_in_threads_give_the_same_results():
    """The step runs without the interpreter lock: two vectors stepped in two
    threads end as they do stepped one after the other."""

    def run(results, key):
        vec = glimmo.VecGame(64, 11, max_steps=50)
        vec.reset()
        total = 0.0
        for _ in range(200):
            actions = glimmo.NEIGHBOUR_EXCHANGES[vec.valid_move_mask().argmax(axis=1)]
            _, rewards, _, _, _ = vec.step(actions)
            total += rewards.sum()
        results[key] = (total, vec.observations().tolist())

    results = {}
    threads = [threading.Thread(target=run, args=(results, k)) for k in ("a", "b")]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    run(results, "serial")
    assert results["a"] == results["b"] == results["serial"]
