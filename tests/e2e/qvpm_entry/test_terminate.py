"""Closing programs by their executable's path, as the package manager does before
it replaces their files: with and without asking, and a program that comes back."""
import os
import shutil
import sys
import time

import pytest

import qvtest
from qvtest import IS_WINDOWS

sys.path.insert(0, os.path.dirname(__file__))
from helpers import path_arg, run_on_terminal  # noqa: E402

BOX_TEXT = "В связи с обновлением, приложение (Sleeper) будет закрыто. Продолжить?"


@pytest.fixture
def sleeper(tmp_path):
    """A private copy of the sleeper, so only the test's own processes match."""
    source = qvtest.exe("sleeper")
    target = tmp_path / os.path.basename(source)
    shutil.copy(source, target)
    return str(target)


def start_sleepers(path, count=2):
    procs = [qvtest.start(path, ["60"]) for _ in range(count)]
    time.sleep(1.0 if IS_WINDOWS else 0.2)  # let them reach their main loop
    return procs


def kill_args(path, *extra):
    return ["kill", path_arg(path), "Sleeper", *extra]


def ask_and_answer(path, yes):
    """Runs the probe with confirmation and answers its box; (code, stdout, box text)."""
    probe = qvtest.exe("qvpm_probe")
    if IS_WINDOWS:
        code, out, err, box = qvtest.run_answering(probe, kill_args(path), press="OK" if yes else "Cancel")
        assert box["caption"] == "Varnix - Quenvale"
        return code, out, box["text"]
    code, out, terminal = run_on_terminal([probe] + kill_args(path), answer="y" if yes else "n")
    return code, out, terminal.decode("utf-8", "replace")


def test_two_instances_end_after_the_user_agrees(sleeper):
    procs = start_sleepers(sleeper)
    code, out, text = ask_and_answer(sleeper, yes=True)
    assert BOX_TEXT in text
    assert (code, out) == (0, b"terminated: 1\n")
    assert all(p.wait(timeout=20) is not None for p in procs)


def test_cancel_ends_the_program_and_leaves_them_running(sleeper):
    procs = start_sleepers(sleeper)
    code, out, text = ask_and_answer(sleeper, yes=False)
    assert code == 1 and out == b""
    assert all(p.poll() is None for p in procs)


def test_without_confirmation_they_end_silently(sleeper):
    procs = start_sleepers(sleeper)
    code, out, err = qvtest.run("qvpm_probe", kill_args(sleeper, "--no-confirm"))
    assert (code, out) == (0, b"terminated: 1\n")
    assert all(p.wait(timeout=20) is not None for p in procs)


def test_nothing_running_returns_false(sleeper):
    code, out, err = qvtest.run("qvpm_probe", kill_args(sleeper, "--no-confirm"))
    assert (code, out) == (0, b"terminated: 0\n")


def test_a_program_that_comes_back_is_fatal(sleeper, tmp_path):
    guard = tmp_path / ("guard" + os.path.splitext(sleeper)[1])
    shutil.copy(sleeper, guard)
    watcher = qvtest.start(str(guard), ["--guard", path_arg(sleeper), "30"])
    time.sleep(1.5 if IS_WINDOWS else 0.3)
    code, out, err = qvtest.run("qvpm_probe", kill_args(sleeper, "--no-confirm"))
    expected_path = path_arg(sleeper)
    assert code == 1
    assert out.decode().splitlines()[-1] == "Error: can't kill process: " + expected_path
    watcher.kill()
