"""The self-update in its three processes, for real under wine: the program in
the host's user folder replaces itself with the catalogue's "_qvpm"."""
import os
import re
import shutil
import time

import qvtest
from catalog import Catalogue, file_states, make_tree, served_catalogue, sign_served
from pkgserver import PackageServer

MARK = b"QVNEW-2"  # trailing bytes a PE program carries without harm


def wait_until(predicate, limit=90):
    end = time.monotonic() + limit
    while not predicate() and time.monotonic() < end:
        time.sleep(0.25)
    return predicate()


@qvtest.windows_only
def test_three_stages_replace_the_program_and_record_it(tmp_path):
    program = open(qvtest.exe("qvpm"), "rb").read()
    tree = make_tree(tmp_path / "host")
    user = tree / "user"
    shutil.copy(qvtest.exe("qvpm"), user / "qvpm.exe")
    with PackageServer(tmp_path / "work" / "served") as server:
        (tmp_path / "work").mkdir()
        cat = Catalogue(tmp_path / "work", server.url())
        cat.sections["_qvpm"] = {"name": "qvpm", "category": "root", "type": "root"}
        cat.parts["_qvpm"] = {"qvpm.exe": program + MARK}
        sha = cat.publish()
        (user / "local.repo").write_text(f"[_meta]\nsources = {server.url()}\n")
        code, out, err = qvtest.run(str(user / "qvpm.exe"), ["-u"])
        assert code == 0, out + err
        assert "Самообновление..." in out.decode()
        assert wait_until(lambda: not (user / "_qvpm").exists() and "[_qvpm]" in (user / "local.repo").read_text())
    assert (user / "qvpm.exe").read_bytes().endswith(MARK)
    assert f"sha1 = {sha['_qvpm']}" in (user / "local.repo").read_text()


@qvtest.windows_only
def test_second_stage_without_target_touches_nothing(tmp_path):
    tree = make_tree(tmp_path / "host")
    side = tree / "user" / "_qvpm"
    side.mkdir()
    shutil.copy(qvtest.exe("qvpm"), side / "qvpm.exe")
    before = file_states(tree)
    code, _, err = qvtest.run(str(side / "qvpm.exe"), ["selfupdate"])
    assert code == 0 and b"second stage" in err
    assert file_states(tree) == before


@qvtest.windows_only
def test_second_stage_never_leaves_the_tree_without_the_program(tmp_path):
    """While the old program runs, Windows refuses to replace it: every try
    fails, the old program stays in place the whole time and the staged copy is
    removed when the stage gives up. Once it no longer runs, the rename works."""
    user = make_tree(tmp_path / "host") / "user"
    side = user / "_qvpm"
    side.mkdir()
    shutil.copy(qvtest.exe("qvpm"), side / "qvpm.exe")
    target = user / "qvpm.exe"
    shutil.copy(qvtest.exe("sleeper"), target)
    old = target.read_bytes()
    running = qvtest.start(str(target), ["120"])
    time.sleep(1.0)  # let it reach its main loop, as programs.start_program does
    stage = qvtest.start(str(side / "qvpm.exe"), ["selfupdate", qvtest.winpath(target)])
    while stage.poll() is None:
        assert target.exists()
        time.sleep(0.05)
    code, _, err = qvtest.stop(stage)
    assert code == 0 and b"faied" in err, err
    assert target.read_bytes() == old and not (user / "qvpm.exe.new").exists()
    running.kill()
    qvtest.stop(running)
    assert wait_until(lambda: qvtest.run(str(side / "qvpm.exe"), ["selfupdate", qvtest.winpath(target)])[0] == 0
                      and target.read_bytes() == (side / "qvpm.exe").read_bytes(), limit=60)
    assert not (user / "qvpm.exe.new").exists()


def test_new_program_whose_sha256_differs_is_not_unpacked(tmp_path):
    name = os.path.basename(qvtest.exe("qvpm"))
    tree = make_tree(tmp_path / "host")
    user = tree / "user"
    shutil.copy(qvtest.exe("qvpm"), user / name)
    with PackageServer(tmp_path / "work" / "served") as server:
        (tmp_path / "work").mkdir()
        cat = Catalogue(tmp_path / "work", server.url())
        cat.sections["_qvpm"] = {"name": "qvpm", "category": "root", "type": "root"}
        cat.parts["_qvpm"] = {"qvpm.exe": b"not the program the publisher meant"}
        sha = cat.publish()
        forged = re.sub(rf"(?m)^(sha1 = {sha['_qvpm']}\nsha256 = )\w+$", r"\g<1>" + "0" * 64,
                        served_catalogue(cat))
        assert "0" * 64 in forged
        sign_served(cat, forged)
        (user / "local.repo").write_text(f"[_meta]\nsources = {server.url()}\n")
        code, out, err = qvtest.run(str(user / name), ["-u"])
    out = out.decode()
    assert code == 1 and "Самообновление..." in out, out + err.decode()
    assert out.endswith("Error:  download selfupdate не сопадает хэш!\n")
    assert f"hash: {sha['_qvpm']}" in err.decode()  # the SHA-1 did match
    assert list((user / "_qvpm").iterdir()) == []
