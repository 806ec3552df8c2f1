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

    def box_until(self, done, timeout=30.0, **options):
        """The dialog once `done(box)` holds (read again and again), or a failure."""
        deadline = time.monotonic() + timeout
        while True:
            box = self.box(**options)
            if box["found"] and done(box):
                return box
            if time.monotonic() > deadline:
                pytest.fail(f"the dialog never came to the state awaited: {box!r}")
            time.sleep(0.2)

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

    def keys(self, *names, window=None):
        """Types `names`; with `window` (a caption), into that window: see point_at."""
        if window:
            self.point_at(window)
        subprocess.run(["xdotool", "key", "--delay", "100", *names], env=self.env, check=True)
        time.sleep(0.5)  # let the program take them before the next step
        if any("+" in name for name in names):
            qvtest.release_modifiers()

    def type_text(self, text, window=None):
        if window:
            self.point_at(window)
        subprocess.run(["xdotool", "type", "--delay", "50", text], env=self.env, check=True)

    def point_at(self, caption, timeout=30):
        """Waits until the window of `caption` is on the display and puts the
        pointer on it, as a person's eyes and hand would be. The session has no
        window manager, so keys go to the window under the pointer; a window
        that Windows already shows (boxwatch finds it) may not be on the display
        yet on a busy machine, and keys sent then are lost."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{caption}$"],
                                   env=self.env, capture_output=True, text=True)
            windows = found.stdout.split()
            if windows:
                subprocess.run(["xdotool", "mousemove", "--window", windows[-1], "12", "12"], env=self.env,
                               check=True)
                return
            time.sleep(0.1)
        pytest.fail(f"the window {caption!r} never came on the display")

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", str(path)], env=self.env, check=True)


@pytest.fixture
def keyboard():
    return Keyboard()
