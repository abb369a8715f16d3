"""VecGame on several threads gives bit for bit what it gives on one: the same
boards, rewards, flags and infos, and the same stream left behind, in every
autoreset mode, for refill lines of one length (whose games are drawn on all
threads) and of a range (drawn on one), also where a raw value of the stream
is rejected inside the games drawn at once."""

import os
import pickle
import threading
import time

import numpy as np
import pytest

import glimmo
from stream_states import state_rejecting_draw
from test_saved_state import same


def run(vec, steps, seed):
    """Every result of `steps` steps of mostly random actions (most games end
    and start again) and of resets of some games and of all, then the
    vector's state."""
    rng = np.random.default_rng(seed)
    results = [vec.reset()]
    for _ in range(steps):
        scoring = vec.valid_move_mask().argmax(axis=1)
        random = rng.integers(0, 112, len(vec))
        results.append(vec.step(np.where(rng.random(len(vec)) < 0.3, scoring, random)))
    results.append(vec.reset(options={"reset_mask": rng.random(len(vec)) < 0.5}))
    results.append(vec.reset(seed=seed))
    return results, vec.__getstate__()["core"].__getstate__()


@pytest.mark.parametrize("mode", ["next_step", "same_step", "disabled"])
@pytest.mark.parametrize("length", [256, (8, 40)])
def test_threads_give_the_results_of_one(mode, length):
    def vector(threads):
        return glimmo.VecGame(120, 77, refill_length=length, max_steps=9, autoreset_mode=mode,
                              threads=threads, action_mask=True)

    expected, expected_state = run(vector(1), 15, 5)
    for threads in (2, 3):
        results, state = run(vector(threads), 15, 5)
        assert same(results, expected), f"{threads} threads"
        assert state[:4] + state[5:] == expected_state[:4] + expected_state[5:]


def with_stream_state(vec, words):
    """The vector with its stream moved to the given state words."""
    state = list(vec.__getstate__()["core"].__getstate__())
    state[0] = words
    core = type(vec._core).__new__(type(vec._core))
    core.__setstate__(tuple(state))
    moved = glimmo.VecGame.__new__(glimmo.VecGame)
    moved.__setstate__({"core": core, "action_mask": False})
    return moved


@pytest.mark.parametrize("step", [1000, 4000, 9000, 15000, 26000, 41000, 60000, 90000])
def test_a_rejected_raw_value_among_games_drawn_at_once_changes_nothing(step):
    # About 60 of the 64 games end at the first step of random exchanges and
    # start again at once: some 160,000 raw values drawn in one go.
    words = state_rejecting_draw(step, (step, 2, 3))
    results = []
    for threads in (1, 2):
        vec = with_stream_state(
            glimmo.VecGame(64, 3, autoreset_mode="same_step", threads=threads), words)
        actions = np.random.default_rng(step).integers(0, 112, 64)
        results.append([vec.step(actions), vec.step(actions), vec.__getstate__()["core"].__getstate__()[0]])
    assert same(results[0], results[1])


def test_threads_0_takes_every_processor_the_process_may_use():
    assert glimmo.VecGame(4, 1, threads=0).threads == len(os.sched_getaffinity(0))
    assert pickle.loads(pickle.dumps(glimmo.VecGame(4, 1, threads=2))).threads == 2
    with pytest.raises(ValueError):
        glimmo.VecGame(4, 1, threads=-1)


@pytest.mark.parametrize("threads", [1, 2])
def test_one_vector_read_by_a_thread_while_another_steps_it(threads):
    """Another thread may read the boards and the state of a vector that is
    being stepped: both go on, and the steps give what they give alone."""

    def vector():
        return glimmo.VecGame(64, 21, max_steps=10, autoreset_mode="same_step", threads=threads)

    def play(vec, results):
        rng = np.random.default_rng(2)
        for _ in range(20):
            results.append(vec.step(rng.integers(0, 112, len(vec))))

    expected = []
    play(vector(), expected)
    vec, results, reads = vector(), [], 0
    stepping = threading.Thread(target=play, args=(vec, results))
    stepping.start()
    while stepping.is_alive():
        assert vec.observations().shape == (64, 8, 8)
        assert len(pickle.loads(pickle.dumps(vec))) == 64
        reads += 1
        time.sleep(0.002)  # lets the stepping thread have the interpreter too
    stepping.join()
    assert reads > 0 and same(results, expected)
