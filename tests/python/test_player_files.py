"""What a Python player reads and writes: vstup.txt as the judge writes it,
vystup.txt as the judge reads it, and the greedy example player on the example
players' shared cases."""

import subprocess
import sys

import numpy as np
import pytest

import glimmo
from conftest import PYTHON_ENVIRONMENT, SOURCE_DIR

ROWS = ["12241234", "23412341", "34123412", "41234123"] * 2


@pytest.mark.parametrize("end", ["\r\n", "\n"])
def test_player_input_is_read_with_either_line_end(tmp_path, end):
    (tmp_path / "vstup.txt").write_bytes(("17" + end + end.join(ROWS) + end).encode())
    moves_left, board = glimmo.read_player_input(tmp_path / "vstup.txt")
    assert moves_left == 17
    assert board.dtype == np.uint8 and board.tolist() == [[int(c) for c in r] for r in ROWS]


def test_the_default_paths_are_the_judges_files(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "vstup.txt").write_bytes(("3\r\n" + "\r\n".join(ROWS) + "\r\n").encode())
    assert glimmo.read_player_input()[0] == 3
    glimmo.write_player_move((8, 7, 8, 8))
    assert (tmp_path / "vystup.txt").read_bytes() == b"8 7 8 8\n"


@pytest.mark.parametrize(
    "text, where",
    [
        ("", ":1: expected the number of moves left"),
        ("x\n" + "\n".join(ROWS), ":1: expected the number of moves left"),
        ("3\n" + "\n".join(ROWS[:5]), ":7: expected 8 digits 1 to 6"),
        ("3\n" + "\n".join(ROWS[:2] + ["1234567"] + ROWS[3:]), ":4: expected 8 digits 1 to 6, found '1234567'"),
        ("3\n" + "\n".join(ROWS[:2] + ["12345670"] + ROWS[3:]), ":4:"),
    ],
)
def test_a_malformed_input_names_its_line(tmp_path, text, where):
    path = tmp_path / "vstup.txt"
    path.write_text(text)
    with pytest.raises(ValueError, match=where):
        glimmo.read_player_input(str(path))


def test_missing_files_raise_os_errors(tmp_path):
    with pytest.raises(FileNotFoundError):
        glimmo.read_player_input(tmp_path / "none.txt")
    with pytest.raises(OSError):
        glimmo.write_player_move((1, 1, 1, 2), tmp_path / "no" / "vystup.txt")


def test_a_bad_move_is_not_written(tmp_path):
    with pytest.raises(ValueError):
        glimmo.write_player_move((1, 1, 1, 9), tmp_path / "vystup.txt")
    assert not (tmp_path / "vystup.txt").exists()


def test_the_greedy_python_player_answers_every_shared_case():
    players = SOURCE_DIR / "examples" / "players"
    run = subprocess.run(
        ["sh", str(players / "tests" / "run_cases.sh"), "greedy", sys.executable,
         str(players / "greedy_player.py")],
        capture_output=True, text=True, env=PYTHON_ENVIRONMENT, timeout=300)
    assert run.returncode == 0, run.stdout + run.stderr
