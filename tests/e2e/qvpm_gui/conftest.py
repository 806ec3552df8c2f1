"""The package window in a host tree of its own, beside the real qvpm.exe, over a
catalogue served on loopback; read through lvread (the list view's rows as
automation sees them) and driven with keys typed on the wine session's display."""
import json
import os
import shutil
import subprocess
import sys
import time

import pytest
import qvtest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "qvpm_install"))
from catalog import Catalogue, make_tree  # noqa: E402
from pkgserver import PackageServer  # noqa: E402

SHOTS = os.path.join(qvtest.BUILD_DIR or ".", "qvpm_gui_shots")


def _display():
    env = subprocess.run(qvtest.WINE + ["--env"], capture_output=True, text=True).stdout
    for line in env.splitlines():
        if line.startswith("DISPLAY="):
            return line.split("=", 1)[1]
    pytest.fail("no wine session display")


class Window:
    """qvpm-gui.exe in <root>/user, with or without qvpm.exe beside it."""

    def __init__(self, root, with_qvpm=True):
        self.user = root / "user"
        shutil.copy(qvtest.exe("qvpm-gui"), self.user / "qvpm-gui.exe")
        if with_qvpm:
            shutil.copy(qvtest.exe("qvpm"), self.user / "qvpm.exe")
        self.env = dict(os.environ, DISPLAY=_display())
        self.proc = None

    def start(self, width=None, height=None):
        if width:
            (self.user / "qvpm-gui.ini").write_text(f"[window]\nwidth={width}\nheight={height}\n")
        self.proc = qvtest.start(str(self.user / "qvpm-gui.exe"))
        return self.wait(lambda s: s["found"], "the window")

    def start_with_catalogue(self):
        """Starts the window on a tree without a catalogue and refreshes it with F5:
        the state once the three packages of the site are listed."""
        self.start()
        self.wait(lambda s: s["status"].startswith("Каталог ещё не загружен"), "no catalogue yet")
        self.keys("F5")
        return self.wait(lambda s: len(s["rows"]) == 3 and s["status"] == "Пакетов: 3, установлено: 0, обновлений: 0",
                         "the refreshed catalogue")

    def read(self):
        code, out, _ = qvtest.run("lvread", timeout=60)
        return json.loads(out.decode("utf-8")) if out.strip() else {"found": False}

    def wait(self, predicate, what, timeout=90.0):
        """The window's state once `predicate` holds for it (the test fails after `timeout`)."""
        deadline = time.monotonic() + timeout
        state = {}
        while time.monotonic() < deadline:
            state = self.read()
            if state.get("found") and predicate(state):
                return state
            time.sleep(0.3)
        pytest.fail(f"waited for {what}; the window shows {state}")

    def keys(self, *names):
        # Without a window manager the keyboard follows the pointer: keep it on the window.
        subprocess.run(["xdotool", "mousemove", "60", "60"], env=self.env, check=True)
        subprocess.run(["xdotool", "key", "--delay", "80", *names], env=self.env, check=True)
        if any("+" in name for name in names):
            qvtest.release_modifiers()

    def click_category(self, state, index):
        """A click on a category's line (then the pointer goes back where the keys want it)."""
        x, y = state["category_points"][index]
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=self.env, check=True)

    def type_text(self, text):
        subprocess.run(["xdotool", "mousemove", "60", "60"], env=self.env, check=True)
        subprocess.run(["xdotool", "type", "--delay", "60", text], env=self.env, check=True)

    def screenshot(self, name):
        os.makedirs(SHOTS, exist_ok=True)
        path = os.path.join(SHOTS, name)
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True)
        return path

    def close(self):
        """Closes the window as its user does (Alt+F4) and returns the exit code."""
        self.keys("alt+F4")
        return qvtest.stop(self.proc, timeout=30)[0]


def names(state):
    return [row[0] for row in state["rows"]]


@pytest.fixture
def site(tmp_path):
    with PackageServer(tmp_path / "work" / "served") as server:
        (tmp_path / "work").mkdir()
        cat = Catalogue(tmp_path / "work", server.url())
        cat.categories = {"tools": ("Инструменты", "tools.ico")}
        for pid, name, desc in (("ed", "Ed Pro", "Текстовый редактор"), ("wget", "Wget", "Загрузчик файлов"),
                                ("pdfv", "PDF Viewer", "Просмотр документов")):
            cat.sections[pid] = {"name": name, "version": "1.0", "category": "tools", "description": desc,
                                 "exe": f"{pid}.txt", "size": "1.5"}
            cat.parts[pid] = {f"{pid}.txt": f"{pid} 1.0"}
        cat.publish()
        root = make_tree(tmp_path / "host")
        (root / "user" / "local.repo").write_text(f"[_meta]\nsources = {server.url()}\n")
        cat.server = server
        yield cat, root
