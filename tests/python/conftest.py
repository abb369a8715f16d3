"""Paths of the built programs and of the sources, as CTest passes them."""

import os
import pathlib
import subprocess

import pytest

import glimmo

# In the sanitizer build the interpreter runs with the sanitizer runtime
# preloaded (and leak reports off, for the interpreter's own allocations). The
# programs the tests start are built with the sanitizers themselves: they get
# neither, so that they report leaks as everywhere else, and the shells and
# players they run do not each load the runtime. An interpreter that a test
# starts to load the module gets them back through PYTHON_ENVIRONMENT.
PYTHON_ENVIRONMENT = dict(os.environ)
os.environ.pop("LD_PRELOAD", None)
os.environ.pop("ASAN_OPTIONS", None)

SOURCE_DIR = pathlib.Path(os.environ.get("GLIMMO_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
GAMES_DIR = SOURCE_DIR / "examples" / "games"
E2E_GAMES_DIR = SOURCE_DIR / "tests" / "e2e" / "games"


@pytest.fixture(scope="session")
def judge():
    return os.environ["GLIMMO_JUDGE"]


@pytest.fixture(scope="session")
def glimmo_cli():
    return os.environ["GLIMMO_CLI"]


def run_gen(cli, *options, cwd=None):
    """The bytes `glimmo gen OPTIONS` writes on standard output."""
    return subprocess.run([cli, "gen", *options], check=True, capture_output=True, cwd=cwd).stdout


def game_set(cli, directory, seed, count, length="256"):
    """The games of `glimmo gen --seed SEED --count COUNT --refill-length LENGTH`,
    loaded, in order."""
    out = directory / f"set-{seed}-{length}"
    subprocess.run([cli, "gen", "--seed", str(seed), "--count", str(count), "--refill-length",
                    length, "--out", str(out)], check=True, capture_output=True)
    return [glimmo.Game.load(str(out / f"game-{seed}-{k}.txt")) for k in range(1, count + 1)]
