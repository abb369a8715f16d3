"""The spaces of the environments: Gymnasium's own spaces where Gymnasium can be
imported, else plain objects with the attributes a learner reads from them
(shape, dtype, low, high; n for the exchanges) and contains() and sample().

A board is 8 x 8 colours 1 to 6 (uint8); an action is the index of an
exchange in NEIGHBOUR_EXCHANGES, 0 to 111 (Gymnasium's Discrete(112)).
"""

import numpy as np

COLOURS = (1, 6)
EXCHANGE_COUNT = 112


class Box:
    """Arrays of one shape and dtype whose every entry lies from low to high
    (both included), as Gymnasium's Box describes them."""

    def __init__(self, low, high, shape, dtype):
        self.shape = tuple(shape)
        self.dtype = np.dtype(dtype)
        self.low = np.full(self.shape, low, dtype=self.dtype)
        self.high = np.full(self.shape, high, dtype=self.dtype)

    def contains(self, x):
        x = np.asarray(x)
        return (
            x.shape == self.shape
            and np.can_cast(x.dtype, self.dtype)
            and bool(np.all(x >= self.low))
            and bool(np.all(x <= self.high))
        )

    __contains__ = contains

    def sample(self, rng=None):
        rng = np.random.default_rng() if rng is None else rng
        return rng.integers(self.low, self.high, endpoint=True, dtype=self.dtype)

    def __eq__(self, other):
        return (
            type(other) is type(self)
            and other.shape == self.shape
            and other.dtype == self.dtype
            and np.array_equal(other.low, self.low)
            and np.array_equal(other.high, self.high)
        )

    def __repr__(self):
        return f"Box({self.low.min()}, {self.high.max()}, {self.shape}, {self.dtype})"


class Discrete(Box):
    """The whole numbers 0 to n - 1, as Gymnasium's Discrete(n) describes them
    (shape (), dtype int64)."""

    def __init__(self, n):
        super().__init__(0, n - 1, (), np.int64)
        self.n = n
        self.start = 0

    def contains(self, x):
        x = np.asarray(x)
        return x.shape == () and x.dtype.kind in "iu" and 0 <= int(x) < self.n

    __contains__ = contains

    def sample(self, rng=None):
        return np.int64(super().sample(rng))

    def __repr__(self):
        return f"Discrete({self.n})"


def _gymnasium_spaces():
    try:
        from gymnasium import spaces
    except ImportError:
        return None
    return spaces


def board_space(*batch):
    """Boards, with any leading batch dimensions."""
    shape = (*batch, 8, 8)
    spaces = _gymnasium_spaces()
    if spaces is not None:
        return spaces.Box(COLOURS[0], COLOURS[1], shape, np.uint8)
    return Box(COLOURS[0], COLOURS[1], shape, np.uint8)


def exchange_space():
    """One exchange, as an index into NEIGHBOUR_EXCHANGES."""
    spaces = _gymnasium_spaces()
    if spaces is not None:
        return spaces.Discrete(EXCHANGE_COUNT)
    return Discrete(EXCHANGE_COUNT)


def exchanges_space(n):
    """One exchange for each of n games (Gymnasium's MultiDiscrete)."""
    spaces = _gymnasium_spaces()
    if spaces is not None:
        return spaces.MultiDiscrete(np.full(n, EXCHANGE_COUNT, dtype=np.int64))
    return Box(0, EXCHANGE_COUNT - 1, (n,), np.int64)
