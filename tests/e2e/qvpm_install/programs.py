"""Programs around the package manager's runs: a package's program kept running
and looked for again, the confirmation before qvpm closes it (a message box under
wine, answered with boxwatch; natively a prompt on qvpm's terminal), and a RAVLIN
that only records its calls."""
import glob
import os
import shutil
import sys
import tempfile
import time

import qvtest
from catalog import native_or_win, recorder

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "qvpm_entry"))
from helpers import run_on_terminal  # noqa: E402

MARK = b"QV-NEXT"  # trailing bytes a program carries without harm: its next version


def program_bytes(name):
    with open(qvtest.exe(name), "rb") as f:
        return f.read()


def start_program(path):
    """Starts a sleeper installed by a package and lets it reach its main loop."""
    proc = qvtest.start(str(path), ["60"])
    time.sleep(1.0 if qvtest.IS_WINDOWS else 0.2)
    return proc


def end_program(path):
    """Ends every process running `path` as qvpm does, without asking; True when
    one was running."""
    code, out, err = qvtest.run("qvpm_probe", ["kill", native_or_win(path), "Probe", "--no-confirm"])
    assert code == 0, err
    return out.strip() == b"terminated: 1"


def written_path(path):
    """A path of the host tree as qvpm writes it: a Windows path also natively."""
    return native_or_win(path) if qvtest.IS_WINDOWS else str(path).replace("/", "\\")


def wait_until(predicate, limit=60):
    end = time.monotonic() + limit
    while not predicate() and time.monotonic() < end:
        time.sleep(0.2)
    return predicate()


def qvpm_answering(tree, *args, ok):
    """Runs qvpm on the tree and answers its confirmation with OK or Cancel.
    Returns (code, stdout, stderr, prompt): under wine the prompt is the box's
    caption and text; natively it is what the terminal showed, the error stream
    included."""
    args = list(args) + ["-dest", native_or_win(tree)]
    if qvtest.IS_WINDOWS:
        code, out, err, box = qvtest.run_answering("qvpm", args, press="OK" if ok else "Cancel")
        return code, out.decode(), err.decode(), f"{box['caption']}\n{box['text']}"
    # The terminal hangs up when qvpm ends; a program qvpm started again outlives
    # that (it runs in a session of its own), as it would outlive a front end.
    code, out, terminal = run_on_terminal([qvtest.exe("qvpm")] + args, answer="y" if ok else "n")
    text = terminal.decode("utf-8", "replace").replace("\r\n", "\n")
    return code, out.decode(), text, text


def recording_ravlin(tree, log):
    """Puts a RAVLIN that only records its calls into the host tree. Returns the
    environment for qvpm's runs that sends those records (and those of any other
    recorder) to `log`."""
    target = tree / "user" / "soft" / "RAVLIN" / "RAVLIN.exe"
    if not qvtest.IS_WINDOWS:
        recorder(target, log)
        return {}
    target.parent.mkdir(parents=True, exist_ok=True)
    shutil.copy(qvtest.exe("recorder"), target)
    return {"QV_RECORD_FILE": qvtest.winpath(log)}


def temp_archives(name):
    """The downloaded archives named `name` in qvpm's temporary folders ("qvtmp-*" in
    the system's temporary folder; under wine the prefix user's)."""
    if not qvtest.IS_WINDOWS:
        return glob.glob(os.path.join(tempfile.gettempdir(), "qvtmp-*", name))
    prefix = os.path.join(qvtest._wine_state(), "prefix", "drive_c", "users")
    return glob.glob(os.path.join(prefix, "*", "**", "qvtmp-*", name), recursive=True)
