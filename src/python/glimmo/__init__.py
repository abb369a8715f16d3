"""The glimmo game's rules for player programs and for reinforcement learning.

Load or generate a game, list its scoring exchanges and play moves exactly as
glimmo_judge does (Game); play one game after another as an environment with
Gymnasium's conventions (Env), or many games together as a vector environment
(VecGame). Gymnasium itself is not needed: where it can be imported, the spaces
and the autoreset mode are its own objects.
"""

from glimmo._glimmo import (
    MAX_WAVES,
    NEIGHBOUR_EXCHANGES,
    EndlessCascadeError,
    Game,
    read_player_input,
    write_player_move,
)
from glimmo.env import Env
from glimmo.vector import VecGame

__all__ = [
    "MAX_WAVES",
    "NEIGHBOUR_EXCHANGES",
    "EndlessCascadeError",
    "Env",
    "Game",
    "VecGame",
    "read_player_input",
    "write_player_move",
]
