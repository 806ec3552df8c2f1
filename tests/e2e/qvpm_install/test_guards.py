"""What keeps a host tree whole against a second run, hostile catalogues and
interrupted runs: the tree's lock held by a run (also by another copy of the
program), catalogue paths that leave the host's folder, a signed catalogue that
does not load, a registration repeated after an interrupted run, leftover
temporary files of an interrupted write."""
import contextlib
import os
import pty
import select
import shutil
import signal
import time

import pytest

import qvtest
from catalog import SEED, file_states, native_or_win, qvpm, qvrepo, read_utf16

REFUSAL = "Ошибка: уже запущен другой экземпляр qvpm\n"


class Prompted:
    """A qvpm run on the tree waiting at its confirmation (a box under wine, a
    prompt on its terminal natively): it holds the tree's lock meanwhile."""

    def __init__(self, tree, args):
        self.args = list(args) + ["-dest", native_or_win(tree)]
        self.terminal = b""

    def __enter__(self):
        if qvtest.IS_WINDOWS:
            self.proc = qvtest.start("qvpm", self.args)
            assert qvtest.boxwatch("qvpm.exe", timeout=60)["found"]
            return self
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            os.execv(qvtest.exe("qvpm"), [qvtest.exe("qvpm")] + self.args)
        self.reaped = False
        deadline = time.monotonic() + 60
        while b"OK?" not in self.terminal and time.monotonic() < deadline:
            if select.select([self.master], [], [], 0.1)[0]:
                self.terminal += os.read(self.master, 4096)
        assert b"OK?" in self.terminal, self.terminal
        return self

    def answer_ok(self):
        """Lets the run go on; returns its exit code."""
        if qvtest.IS_WINDOWS:
            qvtest.boxwatch("qvpm.exe", press="OK")
            return qvtest.stop(self.proc, timeout=120)[0]
        os.write(self.master, b"y\n")
        return self._reap()

    def kill(self):
        if qvtest.IS_WINDOWS:
            self.proc.kill()
            return qvtest.stop(self.proc)[0]
        os.kill(self.pid, signal.SIGKILL)
        return self._reap()

    def _reap(self):
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline:
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                break
            if select.select([self.master], [], [], 0.1)[0]:
                try:
                    self.terminal += os.read(self.master, 4096)
                except OSError:  # the terminal hung up
                    time.sleep(0.05)
        else:
            os.kill(self.pid, signal.SIGKILL)
            _, status = os.waitpid(self.pid, 0)
        os.close(self.master)
        self.reaped = True
        return os.waitstatus_to_exitcode(status)

    def __exit__(self, *exc):
        # A test that failed inside the block would leave the run at its
        # question, holding the tree's lock and counting as another instance
        # for every test after it.
        if qvtest.IS_WINDOWS:
            if self.proc.poll() is None:
                self.kill()
        elif not self.reaped:
            self.kill()


def other_copy(tmp_path):
    """A second copy of the program in a folder of its own."""
    folder = tmp_path / "copy2"
    folder.mkdir()
    target = folder / os.path.basename(qvtest.exe("qvpm"))
    shutil.copy(qvtest.exe("qvpm"), target)
    return str(target)


def refresh(tree, server):
    """The published catalogue into the tree's main.repo."""
    code, out, err = qvpm(tree, "-u", server.url())
    assert code == 0, out + err


def installed(tree):
    text = (tree / "user" / "local.repo").read_text()
    return sorted(line[1:-1] for line in text.splitlines() if line.startswith("[") and "." not in line)


@pytest.mark.parametrize("first_run", ["answered", "killed"])
def test_a_second_copy_on_the_same_tree_is_refused_and_nothing_is_lost(site, tmp_path, first_run):
    cat, server, tree = site
    for pid in ("ed", "viewer"):
        cat.sections[pid] = {"name": pid.title(), "category": "tools"}
        cat.parts[pid] = {pid + ".exe": "v1"}
    cat.publish()
    refresh(tree, server)
    assert qvpm(tree, "-i", "ed")[0] == 0
    cat.parts["ed"] = {"ed.exe": "v2"}
    cat.sections["ed"]["message_before_update"] = "Обновить?"
    cat.publish()
    refresh(tree, server)
    copy = other_copy(tmp_path)
    with Prompted(tree, ["-i", "ed"]) as first:
        code, out, err = qvtest.run(copy, ["-i", "viewer", "-dest", native_or_win(tree)])
        assert (code, out.decode()) == (1, REFUSAL)
        assert not (tree / "soft" / "tools" / "viewer").exists()
        end = first.answer_ok() if first_run == "answered" else first.kill()
    ed = (tree / "soft" / "tools" / "ed" / "ed.exe").read_text()
    if first_run == "answered":
        assert end == 0 and ed == "v2"
    else:
        assert end != 0 and ed == "v1"  # killed before it touched anything; the system dropped its lock
    assert installed(tree) == ["_meta", "ed"]
    code, out, err = qvtest.run(copy, ["-i", "viewer", "-dest", native_or_win(tree)])
    assert code == 0, out + err
    assert {"ed", "viewer"} <= set(installed(tree))
    assert (tree / "soft" / "tools" / "viewer" / "viewer.exe").read_text() == "v1"


def test_a_lock_that_cannot_be_taken_stops_the_run_before_anything_changes(site):
    cat, server, tree = site
    cat.sections["ed"] = {"name": "Editor", "category": "tools"}
    cat.parts["ed"] = {"ed.exe": "v1"}
    cat.publish()
    refresh(tree, server)
    (tree / "user" / "qvpm.lock").unlink()
    (tree / "user" / "qvpm.lock").mkdir()  # a folder where the lock file belongs
    before = file_states(tree)
    code, out, err = qvpm(tree, "-i", "ed")
    assert code == 1 and "[OK]" not in out, out + err
    assert "qvpm.lock" in err, err
    assert file_states(tree) == before and not (tree / "soft").exists()


def test_paths_that_leave_the_host_are_refused_before_anything_is_touched(site, tmp_path):
    cat, server, tree = site
    outside = tmp_path / "outside"
    (outside / "keep").mkdir(parents=True)
    (outside / "keep" / "mine.txt").write_text("mine")
    cat.sections["evil"] = {"name": "Evil", "category": "..\\..\\outside"}
    cat.parts["evil"] = {"evil.exe": "x"}
    cat.sections["killer"] = {"name": "Killer", "category": "tools", "kill_path": "..\\..\\..\\..\\x.exe"}
    cat.parts["killer"] = {"killer.exe": "x"}
    cat.publish()
    refresh(tree, server)
    before = file_states(tmp_path)
    for pid in ("evil", "killer"):
        code, out, err = qvpm(tree, "-i", pid)
        assert code == 1
        assert out.startswith(f"Error: package {pid}: path leaves the host's folder: "), out
        assert file_states(tmp_path) == before
    # A package recorded before the check came: its removal deletes nothing outside.
    (tree / "user" / "local.repo").write_text(
        "[evil]\nname = Evil\nsha1 = 0123\ncategory = ..\\..\\outside\ninstalled_files = keep/mine.txt\n")
    before = file_states(tmp_path)
    code, out, err = qvpm(tree, "-r", "evil")
    assert code == 1 and "path leaves the host's folder" in out
    assert file_states(tmp_path) == before


def test_a_signed_catalogue_that_does_not_load_never_replaces_the_working_one(site, tmp_path):
    cat, server, tree = site
    cat.sections["ed"] = {"name": "Ed", "category": "tools"}
    cat.parts["ed"] = {"ed.exe": "v1"}
    cat.publish()
    (tree / "user" / "local.repo").write_text(f"[_meta]\nsources = {server.url()}\n")
    assert qvpm(tree, "-u")[0] == 0
    working = (tree / "user" / "main.repo").read_bytes()
    # qvrepo refuses to publish it...
    nameless = tmp_path / "nameless.repo"
    nameless.write_text(f"sources = {server.url()}\n[ed]\nname = Ed\n")
    fresh = tmp_path / "fresh"
    code, out, err = qvtest.run("qvrepo", ["publish", native_or_win(nameless), native_or_win(tmp_path),
                                           native_or_win(fresh), "--seed", native_or_win(SEED)])
    assert code == 1 and b"does not load" in err
    assert not (fresh / "repo").exists()
    # ... and when it is signed all the same, the package manager keeps the old one.
    code, out, err = qvtest.run("qvcatsign", ["write", native_or_win(nameless), native_or_win(cat.served),
                                              native_or_win(SEED)])
    assert code == 0, err
    code, out, err = qvpm(tree, "-u")
    assert code == 0
    assert "Распаковать из 1-го источника не удалось, следующий..." in out
    assert "Ошибка: не удалось обновить репозиторий:" in out
    assert (tree / "user" / "main.repo").read_bytes() == working
    code, out, err = qvpm(tree, "-l")
    assert code == 0 and out.startswith("ed | Ed"), out


def count(text, needle):
    return text.count(needle)


def test_registration_repeated_after_an_interrupted_run_adds_nothing(site):
    cat, server, tree = site
    (tree / "vxmain.ini").write_text("[Configuration]\nLanguage=rus\n[ListerPlugins]\n[ListerPlugins64]\n")
    cat.sections["ed"] = {"name": "Ed", "category": "tools", "assoc_enter": "txt,log"}
    cat.parts["ed"] = {"ed.exe": "v1"}
    cat.sections["view"] = {"name": "View", "type": "wlx", "detect": "MULTIMEDIA"}
    cat.parts["view"] = {"view.wlx64": "v1"}
    cat.publish()
    refresh(tree, server)
    record = (tree / "user" / "local.repo").read_text()
    assert qvpm(tree, "-i", "ed", "view")[0] == 0
    # A run ended after registering, before it wrote its record: the record is lost, the entries stay.
    (tree / "user" / "local.repo").write_text(record)
    assert qvpm(tree, "-i", "ed", "view")[0] == 0
    vxmain = (tree / "vxmain.ini").read_text()
    bar = read_utf16(tree / "user" / "bars" / "tools.bar")
    default = read_utf16(tree / "default.bar")
    assoc = read_utf16(tree / "user" / "user_assoc.ini")
    assert count(vxmain, "view.wlx64") == 1 and "[ListerPlugins64]\n0=1\n" in vxmain and "1=1" not in vxmain
    assert count(bar, "\\ed.exe\n") == 2 and "cmd2=" not in bar  # button and cmd of one button
    assert count(default, "tools.bar") == 1
    assert count(assoc, "*.txt;*.log") == 1
    assert qvpm(tree, "-r", "ed", "view")[0] == 0
    assert "view.wlx64" not in (tree / "vxmain.ini").read_text()
    assert not (tree / "user" / "bars" / "tools.bar").exists()
    assert "*.txt" not in read_utf16(tree / "user" / "user_assoc.ini")


def test_leftover_temporary_files_of_an_interrupted_write_are_removed(site):
    cat, server, tree = site
    leftovers = [tree / "user" / "local.repo.tmp4242_0", tree / "vxmain.ini.tmp17_3",
                 tree / "user" / "bars" / "tools.bar.tmp5_12"]
    kept = [tree / "user" / "notes.tmp", tree / "user" / "bars" / "tools.bar"]
    for path in leftovers + kept:
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text("half")
    code, out, err = qvpm(tree, "-li")
    assert code == 0, out + err
    assert [p.name for p in leftovers if p.exists()] == []
    assert all(p.read_text() == "half" for p in kept)


@qvtest.native_only
def test_second_stage_renames_the_new_program_over_the_old_one(tmp_path):
    user = tmp_path / "host" / "user"
    side = user / "_qvpm"
    side.mkdir(parents=True)
    shutil.copy(qvtest.exe("qvpm"), side / "qvpm")
    target = user / "qvpm"
    target.write_bytes(b"old program")
    target.chmod(0o755)
    code, out, err = qvtest.run(str(side / "qvpm"), ["selfupdate", str(target)])
    assert code == 0 and b"second stage" in err
    assert target.read_bytes() == (side / "qvpm").read_bytes()
    assert target.stat().st_mode & 0o777 == 0o755
    assert not (user / "qvpm.new").exists()
