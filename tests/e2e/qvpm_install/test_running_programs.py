"""A package whose program runs while the package changes: qvpm asks first (a
message box under wine, the terminal natively). Declining changes nothing;
agreeing ends the program, replaces or removes its files and starts the program
again at the end of the run (a removed one fails to start, silently)."""
import re
import subprocess

import qvtest
from catalog import file_states, native_or_win, qvpm
from programs import MARK, end_program, program_bytes, qvpm_answering, start_program, temp_archives, written_path

QUESTION = "В связи с обновлением, приложение (Editor) будет закрыто. Продолжить?"


def start_line(err, program):
    return [line for line in err.splitlines() if line.startswith("start ")] == ["start " + written_path(program)]


def test_update_and_removal_close_the_running_program_after_asking(site, leftovers):
    cat, server, tree = site
    sleeper = program_bytes("sleeper")
    cat.sections["ed"] = {"name": "Editor", "category": "tools"}
    cat.parts["ed"] = {"ed.exe": sleeper}
    cat.publish()
    assert qvpm(tree, "-u", server.url())[0] == 0 and qvpm(tree, "-i", "ed")[0] == 0
    program = tree / "soft" / "tools" / "ed" / "ed.exe"
    leftovers.append(program)
    running = start_program(program)
    cat.parts["ed"] = {"ed.exe": sleeper + MARK}
    newer = cat.publish()["ed"]
    assert qvpm(tree, "-u")[0] == 0

    before = file_states(tree)
    code, out, err, prompt = qvpm_answering(tree, "-i", "ed", ok=False)
    assert code == 1 and "Varnix - Quenvale" in prompt and QUESTION in prompt, out + err
    assert running.poll() is None and file_states(tree) == before
    assert temp_archives(newer) == []  # the archive fetched before asking is gone too

    code, out, err, prompt = qvpm_answering(tree, "-i", "ed", ok=True)
    assert code == 0 and QUESTION in prompt and "[OK] ed установлен" in out, out + err
    assert running.wait(timeout=30) is not None
    assert program.read_bytes() == sleeper + MARK
    assert start_line(err, program)

    # The program started again at the end of the update is found: declining its
    # removal changes nothing, agreeing closes it again.
    before = file_states(tree)
    code, out, err, prompt = qvpm_answering(tree, "-r", "ed", ok=False)
    assert code == 1 and QUESTION in prompt and "[OK]" not in out, out + err
    assert file_states(tree) == before
    code, out, err, prompt = qvpm_answering(tree, "-r", "ed", ok=True)
    assert code == 0 and QUESTION in prompt and "[OK] ed удалён" in out, out + err
    assert not (tree / "soft" / "tools").exists()
    assert start_line(err, program)
    assert not end_program(program)


def read_output_to_its_end(tree, *args):
    """Runs qvpm as a front end does, its output on a pipe read to the end.
    Returns (exit code, output)."""
    args = list(args) + ["-dest", native_or_win(tree)]
    if not qvtest.IS_WINDOWS:
        done = subprocess.run([qvtest.exe("qvpm")] + args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=120)
        return done.returncode, done.stdout.decode("utf-8", "replace")
    line = subprocess.list2cmdline([qvtest.winpath(qvtest.exe("qvpm"))] + args)
    code, out, err = qvtest.run("pipe_reader", [line], timeout=180)
    assert code == 0, err
    text = out.decode("utf-8", "replace")
    found = re.search(r"pipe_reader: exit (\d+), pipe ended -?\d+ ms after the program\n$", text)
    assert found, text
    return int(found.group(1)), text[:found.start()]


def test_a_front_end_reading_the_output_sees_its_end_while_restarted_programs_run_on(site, leftovers):
    cat, server, tree = site
    sleeper = program_bytes("sleeper")
    cat.sections["_qvpm-gui"] = {"name": "qvpm-gui", "type": "root", "path": "user", "exe": "qvpm-gui.exe"}
    cat.parts = {"_qvpm-gui": {"qvpm-gui.exe": sleeper}}
    cat.publish()
    front = tree / "user" / "qvpm-gui.exe"
    leftovers.append(front)
    assert qvpm(tree, "-u", server.url())[0] == 0
    running = start_program(front)
    cat.parts = {"_qvpm-gui": {"qvpm-gui.exe": sleeper + MARK}}
    cat.publish()

    # The front end is closed, updated and started again (for 60 s); the pipe
    # must end with qvpm, not with the program it started.
    code, out = read_output_to_its_end(tree, "-u", "all")
    assert code == 0 and "[OK] _qvpm-gui установлен" in out, out
    assert running.wait(timeout=30) is not None
    assert "start " + written_path(front) in out
    assert end_program(front)  # still running when the pipe ended
