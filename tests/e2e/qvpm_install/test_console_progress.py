"""With the archive's length known, a console shows how much of it has arrived
beside the dots, drawn and moved back over so that the screen's lines are those
of the dots alone; redirected output carries the dots and nothing else."""
import os
import pty
import select
import time

import qvtest
from catalog import make_tree, native_or_win, qvpm

MIB = 1024 * 1024


def on_console(tree, *args, timeout=60):
    """qvpm with its standard output on a pseudo-terminal: (code, bytes shown)."""
    argv = [qvtest.exe("qvpm")] + list(args) + ["-dest", native_or_win(tree)]
    pid, master = pty.fork()
    if pid == 0:
        os.execv(argv[0], argv)
    shown, deadline = b"", time.monotonic() + timeout
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                piece = os.read(master, 65536)
            except OSError:
                piece = b""
            if not piece:
                break
            shown += piece
    _, status = os.waitpid(pid, 0)
    os.close(master)
    return os.waitstatus_to_exitcode(status), shown


def screen(shown):
    """The lines a terminal is left showing: a backspace moves back, what is
    written after it overwrites; trailing blanks are not seen."""
    lines = []
    for raw in shown.decode("utf-8", "replace").replace("\r\n", "\n").split("\n"):
        cells, at = [], 0
        for ch in raw:
            if ch == "\b":
                at = max(at - 1, 0)
                continue
            if at == len(cells):
                cells.append(ch)
            else:
                cells[at] = ch
            at += 1
        lines.append("".join(cells).rstrip())
    return lines


@qvtest.native_only
def test_console_shows_what_arrived_and_keeps_the_dots(site):
    cat, server, tree = site
    cat.sections["ed"] = {"name": "Editor", "category": "tools", "version": "1"}
    cat.parts["ed"] = {"ed.exe": "v1", "data.bin": os.urandom(3 * MIB // 2)}
    sha = cat.publish()["ed"]
    size = (cat.served / sha).stat().st_size
    assert qvpm(tree, "-u", server.url())[0] == 0

    code, shown = on_console(tree, "-i", "ed")
    assert code == 0, shown
    whole = f"{size / MIB:.1f} of {size / MIB:.1f} MiB (100%)"
    assert f" {whole}".encode() + b"\b" * (len(whole) + 1) in shown, shown
    assert b" 0.2 of " in shown or b" 0.3 of " in shown, shown  # the first 256 KiB
    dots = "." * (size // (256 * 1024) + 1)
    assert dots in screen(shown), screen(shown)

    other = make_tree(cat.workdir.parent / "redirected")  # the same install, output on a pipe
    assert qvpm(other, "-u", server.url())[0] == 0
    code, out, err = qvpm(other, "-i", "ed")
    assert code == 0 and "\b" not in out and " MiB (" not in out, out
    assert f"\n{dots}\ndownload - ok" in out, out
