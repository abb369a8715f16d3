"""glimmo.VecGame: n games stepped together, with the conventions of
Gymnasium's vector environments (Gymnasium 1.1) and without depending on it."""

import os

import numpy as np

from glimmo import _glimmo, spaces

# The autoreset modes by the names VecGame takes, with the values of
# Gymnasium's AutoresetMode members, which it takes as well.
AUTORESET_MODES = {"next_step": "NextStep", "same_step": "SameStep", "disabled": "Disabled"}


def _gymnasium_autoreset_mode():
    try:
        from gymnasium.vector import AutoresetMode
    except ImportError:
        return None
    return AutoresetMode


def autoreset_mode_name(mode):
    """"next_step", "same_step" or "disabled" for any of the names a mode goes
    by: those, the values of Gymnasium's members ("NextStep", ...), or the
    members themselves."""
    value = getattr(mode, "value", mode)
    for name, gymnasium_value in AUTORESET_MODES.items():
        if value in (name, gymnasium_value):
            return name
    raise ValueError(
        "autoreset_mode is next_step, same_step or disabled (or Gymnasium's AutoresetMode), "
        f"not {mode!r}"
    )


def autoreset_mode_member(name):
    """What metadata["autoreset_mode"] holds: Gymnasium's member where it can be
    imported, else that member's value."""
    value = AUTORESET_MODES[name]
    member = _gymnasium_autoreset_mode()
    return value if member is None else member(value)


def system_seed():
    """A seed from the system's random source, as `glimmo gen` without --seed."""
    return int.from_bytes(os.urandom(8), "big")


def _with_mask(info, key, values, mask):
    """Adds an entry as Gymnasium's vector environments give it: the values of
    every game, and under "_" + key which games the values belong to."""
    info[key] = values
    info["_" + key] = mask


class VecGame:
    """n games stepped together, with the conventions of Gymnasium's vector
    environments.

    Games come from one stream of generated games (the games of `glimmo gen
    --seed SEED --count ...` in order, with the same refill length): game i
    starts with game i+1 of the stream, and games that start again take the
    stream's next games in game-index order.

    autoreset_mode (metadata["autoreset_mode"]):
    - "next_step" (the default, as in Gymnasium): a game that ends at a step
      shows its last board; at the next step it starts again instead of
      playing its action, with reward 0 and neither ending flag.
    - "same_step": a game that ends starts again at once; the step shows the
      new game's first board, and info["final_obs"][i] the last board of the
      game that ended (info["_final_obs"][i] True), info["final_info"] its
      info. info["final_observation"] and info["_final_observation"], the
      names of earlier releases, are kept beside them for this release.
    - "disabled": a game that ends stays as it is until
      reset(options={"reset_mask": mask}) starts the games of the mask again.

    Actions: n indices into NEIGHBOUR_EXCHANGES (0 to 111), or n x 4 whole
    numbers column1 row1 column2 row2 from 1 (any two cells). rewards: the
    points (float64). terminated: no valid move is left, or the move scored
    nothing (the game is then unchanged, as the judge would end it), or its
    cascade was endless (info["endless_cascade"]). truncated: the
    max_steps-th move was played. With action_mask=True every info holds
    info["action_mask"], n x 112 int8: which exchange scores on each board
    shown.

    threads: the step's games are shared out over this many threads (0: every
    processor the process may use), with the same results as on one.
    """

    def __init__(self, n, seed=None, refill_length=256, max_steps=None,
                 autoreset_mode="next_step", threads=1, action_mask=False):
        mode = autoreset_mode_name(autoreset_mode)
        seed = system_seed() if seed is None else seed
        self._set_core(
            _glimmo.VecGameCore(n, seed, refill_length, max_steps, mode, threads),
            bool(action_mask),
        )

    def _set_core(self, core, action_mask):
        self._core = core
        self._action_mask = action_mask
        self.num_envs = len(core)
        self.metadata = {"autoreset_mode": autoreset_mode_member(core.autoreset_mode)}
        self.single_observation_space = spaces.board_space()
        self.single_action_space = spaces.exchange_space()
        self.observation_space = spaces.board_space(self.num_envs)
        self.action_space = spaces.exchanges_space(self.num_envs)
        self.render_mode = None
        self.spec = None
        self.closed = False

    @property
    def autoreset_mode(self):
        return self.metadata["autoreset_mode"]

    @property
    def threads(self):
        return self._core.threads

    @property
    def unwrapped(self):
        return self

    def __len__(self):
        return self.num_envs

    def reset(self, *, seed=None, options=None):
        """Starts every game again with the next games of the stream (of a new
        stream when a seed is given), or only the games of
        options["reset_mask"] (bool, one per game); returns (observations,
        info): n x 8 x 8 uint8 boards and a dict. The first reset without a
        seed or a mask keeps the games the constructor drew."""
        mask = None if options is None else options.get("reset_mask")
        if mask is not None:
            mask = np.asarray(mask)
        boards = self._core.reset(seed, mask)
        info = {}
        if self._action_mask:
            started = np.ones(self.num_envs, dtype=bool) if mask is None else mask.astype(bool)
            _with_mask(info, "action_mask", self.valid_move_mask(np.int8), started)
        return boards, info

    def step(self, actions):
        """Plays one exchange per game without the interpreter lock; returns
        (observations, rewards, terminated, truncated, info)."""
        boards, rewards, terminated, truncated, info = self._core.step(actions, self._action_mask)
        started_again = info.pop("started_again")
        everyone = np.ones(self.num_envs, dtype=bool)
        # In next-step mode a game that started again played nothing: its info
        # is a reset's, without endless_cascade.
        played = ~started_again if self._core.autoreset_mode == "next_step" else everyone
        _with_mask(info, "endless_cascade", info["endless_cascade"], played)
        if "action_mask" in info:
            _with_mask(info, "action_mask", info["action_mask"], everyone)
        if "final_observation" in info:
            self._add_final(info, terminated | truncated)
        return boards, rewards, terminated, truncated, info

    def _add_final(self, info, ended):
        """Same-step mode: the last boards and infos of the games that ended, as
        Gymnasium names them."""
        info["_final_observation"] = ended
        if not ended.any():
            return
        games = np.flatnonzero(ended)
        final_obs = np.full(self.num_envs, None, dtype=object)
        final_obs[games] = list(info["final_observation"][games])
        final_info = {}
        _with_mask(final_info, "endless_cascade", info["endless_cascade"] & ended, ended)
        _with_mask(info, "final_obs", final_obs, ended)
        _with_mask(info, "final_info", final_info, ended)

    def observations(self):
        """The current boards, n x 8 x 8 uint8."""
        return self._core.observations()

    def valid_move_mask(self, dtype=bool):
        """n x 112: whether exchange NEIGHBOUR_EXCHANGES[j] scores in game i, as
        bools or, with dtype=np.int8, as 0 or 1."""
        return self._core.valid_move_mask(np.dtype(dtype))

    def close(self):
        self.closed = True

    def __getstate__(self):
        return {"core": self._core, "action_mask": self._action_mask}

    def __setstate__(self, state):
        self._set_core(state["core"], state["action_mask"])
