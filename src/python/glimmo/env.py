"""glimmo.Env: one game after another, with the conventions of Gymnasium's
environments (Gymnasium 1.1) and without depending on it."""

import numpy as np

from glimmo import _glimmo, spaces
from glimmo.vector import system_seed


class Env:
    """One game at a time from a stream of generated games (the games of
    `glimmo gen --seed SEED --count ...` in order, with the same refill length).

    reset(seed=S) starts game 1 of the stream of S; reset() the stream's next
    game (the first reset: game 1 of the constructor's seed, or of a seed from
    the system's random source). An action is an index into
    NEIGHBOUR_EXCHANGES (0 to 111: action_space, Discrete(112)) or a move
    (column1, row1, column2, row2) from 1; the observation is the 8 x 8 uint8
    board; the reward the move's points. terminated: no valid move is left,
    the move scored nothing (the game is then unchanged), or its cascade was
    endless (info["endless_cascade"]); truncated: the max_steps-th move was
    played. info["action_mask"] (int8, 112) tells which exchanges score on the
    board shown.
    """

    metadata = {"render_modes": []}
    render_mode = None
    spec = None

    def __init__(self, seed=None, refill_length=256, max_steps=None):
        seed = system_seed() if seed is None else seed
        self._set_core(_glimmo.VecGameCore(1, seed, refill_length, max_steps, "disabled", 1))

    def _set_core(self, core):
        self._core = core
        self.observation_space = spaces.board_space()
        self.action_space = spaces.exchange_space()

    @property
    def unwrapped(self):
        return self

    def _info(self):
        return {"action_mask": self._core.valid_move_mask(np.dtype(np.int8))[0]}

    def reset(self, *, seed=None, options=None):
        """Starts the next game (game 1 of a new stream with a seed); returns
        (observation, info)."""
        del options  # nothing to choose
        return self._core.reset(seed, None)[0], self._info()

    def step(self, action):
        """Plays the action; returns (observation, reward, terminated,
        truncated, info)."""
        actions = np.asarray(action)
        actions = actions.reshape(1, *actions.shape)
        boards, rewards, terminated, truncated, info = self._core.step(actions, True)
        return (
            boards[0],
            float(rewards[0]),
            bool(terminated[0]),
            bool(truncated[0]),
            {"action_mask": info["action_mask"][0],
             "endless_cascade": bool(info["endless_cascade"][0])},
        )

    def close(self):
        pass

    def __getstate__(self):
        return {"core": self._core}

    def __setstate__(self, state):
        self._set_core(state["core"])
