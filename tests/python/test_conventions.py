"""glimmo.Env and glimmo.VecGame against Gymnasium's conventions, checked as its
environment checker checks them (a seeded reset twice gives the same
observation and info, observations lie inside their spaces, step's results
have their types, int8 masks are the valid moves) and, in each autoreset mode,
step by step against a plain model of the vector over the games of `glimmo gen`;
where Gymnasium can be imported its spaces and modes are used."""

import os
import random
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import glimmo
from conftest import PYTHON_ENVIRONMENT, game_set
from vector_model import PlainVector

EXCHANGES = [tuple(int(v) for v in row) for row in glimmo.NEIGHBOUR_EXCHANGES]


def mask_of(board):
    valid = set(glimmo.Game(board).valid_moves())
    return np.array([move in valid for move in EXCHANGES], dtype=np.int8)


def choose(game, rng):
    """An index into the exchanges: mostly a valid move, sometimes any."""
    moves = game.valid_moves()
    if moves and rng.random() < 0.85:
        return EXCHANGES.index(rng.choice(moves))
    return rng.randrange(112)


def test_an_env_plays_the_stream_with_the_conventions_of_an_environment(glimmo_cli, tmp_path):
    games = game_set(glimmo_cli, tmp_path, 12, 3)
    env = glimmo.Env(seed=5, max_steps=6)
    first, info = env.reset(seed=12)
    again, info_again = env.reset(seed=12)
    assert first.dtype == np.uint8 and first.tolist() == again.tolist() == games[0].board.tolist()
    assert info.keys() == info_again.keys() == {"action_mask"}
    assert info["action_mask"].dtype == np.int8
    assert (info["action_mask"] == info_again["action_mask"]).all()
    assert (info["action_mask"] == mask_of(first)).all()
    assert env.observation_space.contains(first) and env.action_space.n == 112
    rng = random.Random(3)
    for expected in games:
        mirror, steps = expected.copy(), 0
        while True:
            index = choose(mirror, rng)
            # An index and the move it names are the same action.
            action = index if steps % 2 else EXCHANGES[index]
            observation, reward, terminated, truncated, info = env.step(action)
            points = mirror.play(EXCHANGES[index])
            steps += 1
            assert type(reward) is float and reward == points
            assert type(terminated) is bool and type(truncated) is bool
            assert terminated == (points == 0 or not mirror.has_valid_move())
            assert truncated == (not terminated and steps == 6)
            assert observation.tolist() == mirror.board.tolist()
            assert env.observation_space.contains(observation)
            assert (info["action_mask"] == mask_of(observation)).all()
            assert info["endless_cascade"] is False
            if terminated or truncated:
                break
        observation, info = env.reset()
        if expected is not games[-1]:
            assert observation.tolist() == games[games.index(expected) + 1].board.tolist()
    assert glimmo.Env(seed=12).reset()[0].tolist() == games[0].board.tolist()


@pytest.mark.parametrize("mode", ["next_step", "same_step", "disabled"])
def test_each_autoreset_mode_steps_as_the_plain_model(glimmo_cli, tmp_path, mode):
    n, seed, max_steps = 6, 31, 5
    model = PlainVector(iter(game_set(glimmo_cli, tmp_path, seed, 400)), n, mode, max_steps)
    vec = glimmo.VecGame(n, seed, max_steps=max_steps, autoreset_mode=mode, action_mask=True)
    observations, info = vec.reset(seed=seed)
    again, info_again = vec.reset(seed=seed)
    assert observations.tolist() == again.tolist() == model.boards()
    assert info.keys() == info_again.keys() == {"action_mask", "_action_mask"}
    assert info["action_mask"].dtype == np.int8 and info["_action_mask"].all()
    assert (info["action_mask"] == info_again["action_mask"]).all()
    assert vec.observation_space.contains(observations)
    rng = random.Random(mode)
    ended_in_total = 0
    ended = np.zeros(n, dtype=bool)
    for step in range(150):
        indices = [choose(game, rng) for game in model.games]
        # Indices, or the moves they name (n x 4 cells) on every third step.
        actions = np.array([EXCHANGES[i] for i in indices]) if step % 3 == 0 else np.array(indices)
        rewards, terminated, truncated, endless, started, finals = model.step(
            [EXCHANGES[i] for i in indices])
        observations, got_rewards, got_terminated, got_truncated, info = vec.step(actions)
        if mode != "same_step":
            # The last board of a game that ended is the observation itself.
            finals = {}
        assert observations.tolist() == model.boards()
        assert vec.observation_space.contains(observations)
        assert got_rewards.tolist() == rewards
        assert got_terminated.tolist() == terminated and got_truncated.tolist() == truncated
        assert info["endless_cascade"].tolist() == endless
        played = [not s for s in started] if mode == "next_step" else [True] * n
        assert info["_endless_cascade"].tolist() == played
        assert info["action_mask"].dtype == np.int8 and info["_action_mask"].all()
        for i, board in enumerate(observations):
            assert (info["action_mask"][i] == mask_of(board)).all()
        expected_keys = {"endless_cascade", "_endless_cascade", "action_mask", "_action_mask"}
        if mode == "same_step":
            expected_keys |= {"final_observation", "_final_observation"}
            assert info["_final_observation"].tolist() == [i in finals for i in range(n)]
            if finals:
                expected_keys |= {"final_obs", "_final_obs", "final_info", "_final_info"}
                assert info["_final_obs"].tolist() == info["_final_info"].tolist() == \
                    info["_final_observation"].tolist()
                for i in range(n):
                    final = info["final_obs"][i]
                    assert (final is None) == (i not in finals)
                    if i in finals:
                        assert final.tolist() == finals[i]
                        assert info["final_observation"][i].tolist() == finals[i]
                assert info["final_info"]["_endless_cascade"].tolist() == \
                    info["_final_obs"].tolist()
        assert info.keys() == expected_keys
        ended_in_total += len(finals) if mode == "same_step" else sum(started)
        ended |= got_terminated | got_truncated
        if mode == "disabled" and step % 7 == 6 and ended.any():
            model.reset(ended)
            ended_in_total += int(ended.sum())
            observations, info = vec.reset(options={"reset_mask": ended})
            assert observations.tolist() == model.boards()
            assert info["_action_mask"].tolist() == ended.tolist()
            assert all((info["action_mask"][i] == mask_of(b)).all()
                       for i, b in enumerate(observations))
            ended[:] = False
    assert ended_in_total > 20


def test_the_autoreset_mode_goes_by_its_names_and_is_declared():
    for names, value in [(("next_step", "NextStep"), "NextStep"),
                         (("same_step", "SameStep"), "SameStep"),
                         (("disabled", "Disabled"), "Disabled")]:
        for name in names:
            assert glimmo.VecGame(2, 1, autoreset_mode=name).metadata["autoreset_mode"] == value
    assert glimmo.VecGame(2, 1).metadata["autoreset_mode"] == "NextStep"
    with pytest.raises(ValueError, match="autoreset_mode"):
        glimmo.VecGame(2, 1, autoreset_mode="NEXT_STEP")


def test_the_spaces_describe_boards_and_exchanges():
    vec = glimmo.VecGame(3, 1)
    board, exchange = vec.single_observation_space, vec.single_action_space
    assert (board.shape, board.dtype, board.low.min(), board.high.max()) == ((8, 8), np.uint8, 1, 6)
    assert (exchange.shape, exchange.dtype, exchange.low, exchange.high, exchange.n) == \
        ((), np.int64, 0, 111, 112)
    assert vec.observation_space.shape == (3, 8, 8) and vec.action_space.shape == (3,)
    rng = np.random.default_rng(1)
    assert vec.action_space.contains(vec.action_space.sample(rng))
    assert exchange.contains(111) and not exchange.contains(112) and not exchange.contains(-1)
    assert not board.contains(np.zeros((8, 8), dtype=np.uint8))
    assert not board.contains(np.ones((8, 7), dtype=np.uint8))


# A stand-in for Gymnasium's parts that the module looks for: its spaces record
# how they were made, and AutoresetMode is an Enum of the same values.
FAKE_GYMNASIUM = {
    "gymnasium/__init__.py": "",
    "gymnasium/spaces.py": """
        class Space:
            def __init__(self, *args):
                self.args = args
        class Box(Space): pass
        class Discrete(Space): pass
        class MultiDiscrete(Space): pass
        """,
    "gymnasium/vector/__init__.py": """
        from enum import Enum
        class AutoresetMode(Enum):
            NEXT_STEP = "NextStep"
            SAME_STEP = "SameStep"
            DISABLED = "Disabled"
        """,
}

WITH_GYMNASIUM = """
    import numpy as np
    import glimmo
    from gymnasium import spaces
    from gymnasium.vector import AutoresetMode
    vec = glimmo.VecGame(4, 1, autoreset_mode=AutoresetMode.SAME_STEP)
    assert vec.metadata["autoreset_mode"] is AutoresetMode.SAME_STEP
    assert glimmo.VecGame(4, 1).metadata["autoreset_mode"] is AutoresetMode.NEXT_STEP
    assert type(vec.single_observation_space) is spaces.Box
    assert vec.single_observation_space.args == (1, 6, (8, 8), np.uint8)
    assert type(vec.single_action_space) is spaces.Discrete
    assert vec.single_action_space.args == (112,)
    assert type(vec.action_space) is spaces.MultiDiscrete
    assert type(glimmo.Env(seed=1).action_space) is spaces.Discrete
    vec.step(np.zeros(4, dtype=np.int64))
    print("ok")
"""


def test_gymnasiums_spaces_and_modes_are_used_where_it_can_be_imported(tmp_path):
    for name, text in FAKE_GYMNASIUM.items():
        path = tmp_path / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(textwrap.dedent(text))
    environment = dict(PYTHON_ENVIRONMENT)
    environment["PYTHONPATH"] = os.pathsep.join(
        [str(tmp_path)] + [p for p in sys.path if p])
    result = subprocess.run([sys.executable, "-c", textwrap.dedent(WITH_GYMNASIUM)],
                            env=environment, capture_output=True, text=True)
    assert result.stdout == "ok\n", result.stderr
