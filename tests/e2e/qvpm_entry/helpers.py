"""Helpers of the entry's tests: paths as the program takes them, and answering
the native build's confirmation prompt, which it asks on its controlling
terminal (the program runs on a pseudo-terminal of its own)."""
import os
import pty
import select
import time

import qvtest


def path_arg(path):
    """A path as the program under test takes it (Z:\\... under wine)."""
    return qvtest.winpath(path) if qvtest.IS_WINDOWS else str(path)


def run_on_terminal(argv, answer=None, hold=None, timeout=30.0):
    """Runs argv with a new pseudo-terminal as its controlling terminal. When the
    prompt appears, calls hold() (if given) and then types `answer` (None: leave
    the prompt open until the program is killed at `timeout`). Returns (exit
    code, stdout bytes, terminal bytes)."""
    out_read, out_write = os.pipe()
    pid, master = pty.fork()
    if pid == 0:  # child: the terminal is already its controlling terminal
        os.dup2(out_write, 1)
        os.close(out_read)
        os.execv(argv[0], argv)
    os.close(out_write)
    terminal, stdout = b"", b""
    deadline = time.monotonic() + timeout
    answered = False
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master, out_read], [], [], 0.1)
        if master in ready:
            try:
                terminal += os.read(master, 4096)
            except OSError:
                pass
        if out_read in ready:
            chunk = os.read(out_read, 4096)
            if not chunk:
                break
            stdout += chunk
        if not answered and b"OK?" in terminal and answer is not None:
            if hold:
                hold()
            os.write(master, answer.encode() + b"\n")
            answered = True
    else:
        os.kill(pid, 9)
    _, status = os.waitpid(pid, 0)
    os.close(master)
    os.close(out_read)
    return os.waitstatus_to_exitcode(status), stdout, terminal
