"""A chooser installed in a folder of its own beside two recording programs."""
import os
import shutil
import subprocess
import time
from pathlib import Path

import pytest
import qvtest

import chooser_file


class Chooser:
    def __init__(self, root):
        self.root = root
        self.folder = root / "chooser"
        self.config = self.folder / "pickora_conf.bin"
        self.record = root / "record.txt"
        self.docs = root / "docs"
        for folder in (self.folder, root / "tools", self.docs):
            folder.mkdir()
        shutil.copy(qvtest.exe("pickora"), self.folder / "pickora.exe")
        for name in ("rec.exe", "show.exe"):
            shutil.copy(qvtest.exe("recorder"), root / "tools" / name)
        self.env = {"QV_RECORD_FILE": qvtest.winpath(self.record)}

    def program(self):
        return str(self.folder / "pickora.exe")

    def run(self, *args):
        code, out, _ = qvtest.run(self.program(), args, env=self.env)
        return code, out.decode("utf-8", "replace")

    def start(self, *args):
        return qvtest.start(self.program(), args, env=self.env)

    def stop(self, proc):
        """Waits for a started chooser; its exit code."""
        return qvtest.stop(proc)[0]

    def box(self, **options):
        return qvtest.boxwatch("pickora.exe", **options)

    def click(self, control_id, title="Configuration"):
        """Presses a button of an open dialog that stays open: boxwatch waits for the
        dialog to close only briefly."""
        return self.box(title=title, press_id=control_id, timeout=2.0)

    def write(self, programs, types):
        chooser_file.write(self.config, programs, types)

    def read(self):
        return chooser_file.read(self.config)

    def recorded(self, timeout=30.0):
        """The recording program's lines once it has written them."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.record.exists() and self.record.read_text().count("\n") >= 2:
                return self.record.read_text().splitlines()
            time.sleep(0.1)
        pytest.fail("the recording program was not started")


@pytest.fixture
def chooser(tmp_path):
    return Chooser(tmp_path)


def _display():
    env = subprocess.run(qvtest.WINE + ["--env"], capture_output=True, text=True).stdout
    for line in env.splitlines():
        if line.startswith("DISPLAY="):
            return line.split("=", 1)[1]
    pytest.fail("no wine session display")


class Keyboard:
    """Keys typed on the wine session's display, as a person at the keyboard would."""

    def __init__(self):
        self.env = dict(os.environ, DISPLAY=_display())

    def keys(self, *names):
        subprocess.run(["xdotool", "key", "--delay", "100", *names], env=self.env, check=True)
        time.sleep(0.5)  # let the program take them before the next step
        if any("+" in name for name in names):
            qvtest.release_modifiers()

    def type_text(self, text):
        subprocess.run(["xdotool", "type", "--delay", "50", text], env=self.env, check=True)

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", str(path)], env=self.env, check=True)


@pytest.fixture
def keyboard():
    return Keyboard()
