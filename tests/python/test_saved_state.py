"""Pickled games, environments and vectors equal the originals and play on
exactly as they do, from any point: in the middle of a game, before a new
game's refill lines were drawn, with a next-step restart pending. Damaged
states are refused."""

import copy
import pickle
import random

import numpy as np
import pytest

import glimmo
from conftest import GAMES_DIR


def same(a, b):
    """Equal results of step or reset: arrays, dicts of them, object arrays."""
    if isinstance(a, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    if isinstance(a, (tuple, list)) or (isinstance(a, np.ndarray) and a.dtype == object):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, np.ndarray):
        return a.dtype == b.dtype and a.shape == b.shape and (a == b).all()
    return type(a) is type(b) and a == b


def test_a_pickled_game_equals_the_original_and_plays_on_as_it():
    rng = random.Random(4)
    games = [glimmo.Game.load(str(GAMES_DIR / "long.txt")), glimmo.Game.generate(9, (8, 300)),
             glimmo.Game(glimmo.Game.generate(3).board)]  # refilled with empty cells
    for game in games:
        for _ in range(5):
            clone = pickle.loads(pickle.dumps(game))
            assert clone == game and clone is not game and copy.copy(game) == game
            moves = game.valid_moves()
            if not moves:
                break
            move = rng.choice(moves)
            assert clone.play(move) == game.play(move)
            assert clone == game and clone.refill_cursors == game.refill_cursors
    assert games[0] != games[1] and games[0] != "a game"


def test_a_pickled_env_plays_on_as_the_original():
    env = glimmo.Env(seed=8, max_steps=4)
    env.reset()
    rng = random.Random(8)
    for _ in range(30):
        clone = pickle.loads(pickle.dumps(env))
        assert clone._core.__getstate__() == env._core.__getstate__()
        action = rng.randrange(112)
        result = env.step(action)
        assert same(clone.step(action), result)
        if result[2] or result[3]:
            assert same(clone.reset(), env.reset())


@pytest.mark.parametrize("mode", ["next_step", "same_step", "disabled"])
@pytest.mark.parametrize("threads", [1, 2])
def test_a_pickled_vector_plays_on_as_the_original(mode, threads):
    vec = glimmo.VecGame(16, 21, max_steps=6, autoreset_mode=mode, threads=threads,
                         action_mask=True)
    rng = np.random.default_rng(21)
    # A pickle before the first reset keeps the constructor's games too.
    assert same(pickle.loads(pickle.dumps(vec)).reset(), vec.reset())
    for step in range(20):
        clone = pickle.loads(pickle.dumps(vec))
        assert clone.metadata == vec.metadata and clone.threads == threads
        # Boards, refill lines, cursors, moves played, pending restarts, the stream.
        assert clone._core.__getstate__() == vec._core.__getstate__()
        assert (clone.observations() == vec.observations()).all()
        masks = vec.valid_move_mask()
        # Mostly scoring moves, so that games run on and draw their lines.
        scoring = masks.argmax(axis=1)
        actions = np.where(rng.random(16) < 0.8, scoring, rng.integers(0, 112, 16))
        for _ in range(3):
            result = vec.step(actions)
            assert same(clone.step(actions), result)
        if mode == "disabled" and step % 4 == 3:
            mask = rng.random(16) < 0.5
            assert same(clone.reset(options={"reset_mask": mask}),
                        vec.reset(options={"reset_mask": mask}))


def game_state():
    return glimmo.Game.generate(1, 20).__getstate__()  # refill lines of 20 colours


@pytest.mark.parametrize(
    "damage",
    [
        lambda s: s[:2],
        lambda s: (s[0][:63], s[1], s[2]),
        lambda s: (b"\x07" + s[0][1:], s[1], s[2]),
        lambda s: (b"\x01\x01\x01" + s[0][3:], s[1], s[2]),  # a triple
        lambda s: (s[0], s[1][:7], s[2]),
        lambda s: (s[0], (s[1][0][:7],) + s[1][1:], s[2]),
        lambda s: (s[0], (s[1][0] * 13,) + s[1][1:], s[2]),  # past the 256 a cursor reaches
        lambda s: (s[0], s[1], b"\x14" * 8),  # cursors past the lines' ends
        lambda s: (s[0], s[1], "cursors"),
    ],
)
def test_a_damaged_game_state_is_refused(damage):
    game = glimmo.Game.__new__(glimmo.Game)  # as pickle makes it, before its state
    with pytest.raises(ValueError):
        game.__setstate__(damage(game_state()))
