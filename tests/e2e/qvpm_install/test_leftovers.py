"""What killed runs leave: the run's archive folder in the temporary directory
and the staging folder inside a package's folder. The next run removes them
(only folders that carry qvpm's mark), never the folder of a run that is still
alive, and never a folder of the user's that merely has a similar name."""
import os

import qvtest
from catalog import make_tree, qvpm
from programs import MARK, program_bytes, start_program
from test_guards import Prompted, other_copy


def marked_folders(folder):
    return sorted(n for n in os.listdir(folder) if n.startswith(".qvpm-"))


@qvtest.native_only
def test_what_a_killed_run_left_is_removed_and_a_live_run_keeps_its_own(site, tmp_path, leftovers, monkeypatch):
    cat, server, tree = site
    temp = tmp_path / "tmp"
    temp.mkdir()
    monkeypatch.setenv("TMPDIR", str(temp))
    sleeper = program_bytes("sleeper")
    cat.sections["ed"] = {"name": "Editor", "category": "tools"}
    cat.parts["ed"] = {"ed.exe": sleeper}
    cat.publish()
    assert qvpm(tree, "-u", server.url())[0] == 0 and qvpm(tree, "-i", "ed")[0] == 0
    folder = tree / "soft" / "tools" / "ed"
    program = folder / "ed.exe"
    leftovers.append(program)
    start_program(program)
    cat.parts["ed"] = {"ed.exe": sleeper + MARK}
    cat.publish()
    assert qvpm(tree, "-u")[0] == 0
    mine = [temp / "qvtmp-mine", folder / ".qvpm-staging-mine"]  # the user's, unmarked
    for path in mine:
        path.mkdir()
        (path / "notes.txt").write_text("mine")
    other = make_tree(tmp_path / "other")
    copy = other_copy(tmp_path)  # the same program's path may not run twice at once

    def list_other():
        code, out, err = qvtest.run(copy, ["-li", "-dest", str(other)])
        assert code == 0, out + err

    # The update waits at its question with the archive fetched and staged.
    with Prompted(tree, ["-i", "ed"]) as first:
        assert len(marked_folders(folder)) == 2, os.listdir(folder)
        # Archives are fetched into the tree's kept transfers, so the run may
        # have no archive folder of its own; whatever it has must survive.
        runs = sorted(temp.glob("qvtmp-*"))
        assert temp / "qvtmp-mine" in runs and len(runs) <= 2
        list_other()  # another tree's run while the first lives
        assert sorted(temp.glob("qvtmp-*")) == runs
        assert first.kill() != 0
    assert program.read_bytes() == sleeper and len(marked_folders(folder)) == 2

    list_other()  # a run of another tree clears dead archive folders
    assert sorted(temp.glob("qvtmp-*")) == [temp / "qvtmp-mine"]
    code, out, err = qvpm(tree, "-li")  # a run of the tree clears its staging leftovers
    assert code == 0, out + err
    assert marked_folders(folder) == [".qvpm-staging-mine"]
    assert all((path / "notes.txt").read_text() == "mine" for path in mine)
