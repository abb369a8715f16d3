"""Paths of the built programs and of the sources, as CTest passes them."""

import os
import pathlib
import subprocess

import pytest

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
