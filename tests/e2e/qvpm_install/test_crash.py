"""A qvpm killed at any moment of an update leaves a local.repo that loads and
describes the old or the new version of the package (natively: the kill is
immediate and certain; a bounded number of points spread over the run)."""
import random
import shutil
import time

import pytest

import qvtest
from catalog import Catalogue, make_tree, qvpm
from pkgserver import PackageServer


def recorded_digests(tree):
    """(package digest, part digest) as local.repo records them."""
    code, out, _ = qvpm(tree, "-lis")
    assert code == 0, "local.repo no longer loads"
    text = (tree / "user" / "local.repo").read_text()
    sections = {}
    current = None
    for line in text.splitlines():
        if line.startswith("["):
            current = line.strip("[]")
        elif line.startswith("sha1 = "):
            sections[current] = line[len("sha1 = "):]
    return sections.get("ed"), sections.get("ed.big")


@pytest.mark.skipif(qvtest.IS_WINDOWS, reason="kills the native program directly")
def test_killed_update_leaves_old_or_new_record(tmp_path):
    with PackageServer(tmp_path / "work" / "served") as server:
        (tmp_path / "work").mkdir()
        cat = Catalogue(tmp_path / "work", server.url())
        cat.sections["ed"] = {"name": "Ed", "category": "tools"}
        cat.sections["ed.big"] = {"bar": "_"}
        cat.parts = {"ed": {"ed.exe": "v1"}, "ed.big": {f"f{i}.txt": "v1" * 2000 for i in range(40)}}
        old = cat.publish()
        tree = make_tree(tmp_path / "host")
        assert qvpm(tree, "-u", server.url())[0] == 0 and qvpm(tree, "-i", "ed")[0] == 0
        cat.parts = {"ed": {"ed.exe": "v2"}, "ed.big": {f"f{i}.txt": "v2" * 2000 for i in range(40)}}
        new = cat.publish()
        assert qvpm(tree, "-u")[0] == 0
        pristine = tmp_path / "pristine"
        shutil.copytree(tree, pristine)
        server.fault("", "slow")
        rng = random.Random(5)
        for attempt in range(6):
            shutil.rmtree(tree)
            shutil.copytree(pristine, tree)
            proc = qvtest.start("qvpm", ["-i", "ed", "-dest", str(tree)])
            time.sleep(rng.uniform(0.0, 0.6))
            proc.kill()
            qvtest.stop(proc)
            assert recorded_digests(tree) in ((old["ed"], old["ed.big"]), (new["ed"], new["ed.big"])), attempt
        server.clear_faults()
        code, out, err = qvpm(tree, "-i", "ed")
        assert code == 0, out + err
        assert recorded_digests(tree) == (new["ed"], new["ed.big"])
        assert (tree / "soft" / "tools" / "ed" / "f3.txt").read_text().startswith("v2")
