"""A full disk at any moment of an update: a small tmpfs in a private mount
namespace holds the host tree, filled to a range of free-space levels, with the
run's archive folder on that disk or elsewhere. Each run ends with the new
version whole or the old one whole, recorded as it is on disk; a run after the
space is freed ends with the new version."""
import hashlib
import json
import os
import random
import subprocess

import pytest

import qvtest
from catalog import qvpm

pytestmark = qvtest.native_only

# Files of odd sizes below a page: a buffered write keeps such a file whole
# until its flush, where a full disk shows late.
FILES = {"ed": 160, "ed.docs": 80}
PAGE = 4096


def sizes(seed):
    rng = random.Random(seed)
    return [rng.randrange(100, PAGE) for _ in range(sum(FILES.values()))]


# What a version takes on a tmpfs (whole pages), and free space around one and
# two such sizes (the staged files alone; the staged files and the archive).
PACKAGE = max(sum((n + PAGE - 1) // PAGE * PAGE for n in sizes(seed)) for seed in (1, 2))
LEVELS = [0, PAGE * 2] + [int(PACKAGE * f) for f in
                          (0.5, 0.9, 0.95, 0.98, 1.0, 1.02, 1.05, 1.1, 1.5, 1.9, 1.95, 2.0, 2.05, 2.1, 2.5, 4)]


def can_unshare():
    try:
        return subprocess.run(["unshare", "-m", "true"], capture_output=True, timeout=30).returncode == 0
    except OSError:
        return False


def version(seed):
    rng = random.Random(seed)
    lengths = iter(sizes(seed))
    return {part: {("docs/" if part == "ed.docs" else "") + f"f{i:03}.bin": rng.randbytes(next(lengths))
                   for i in range(count)} for part, count in FILES.items()}


def digests(parts):
    return {name: hashlib.sha1(data).hexdigest() for files in parts.values() for name, data in files.items()}


def recorded(record):
    """The sha1 of each part section in local.repo."""
    found, section = {}, None
    for line in record.splitlines():
        if line.startswith("["):
            section = line.strip("[]")
        elif line.startswith("sha1") and section in FILES:
            found[section] = line.split("=", 1)[1].strip()
    return found


@pytest.fixture(scope="module")
def prepared(tmp_path_factory):
    """A template tree with version 1 installed and version 2 in its catalogue."""
    from catalog import Catalogue, make_tree
    from pkgserver import PackageServer
    base = tmp_path_factory.mktemp("fulldisk")
    with PackageServer(base / "work" / "served") as server:
        (base / "work").mkdir()
        cat = Catalogue(base / "work", server.url())
        cat.categories = {"tools": ("Tools", "tools.ico")}
        cat.sections["ed"] = {"name": "Editor", "category": "tools"}
        cat.sections["ed.docs"] = {"bar": "_"}
        tree = make_tree(base / "template")
        v1, v2 = version(1), version(2)
        cat.parts = v1
        sha_v1 = cat.publish()
        assert qvpm(tree, "-u", server.url())[0] == 0
        code, out, err = qvpm(tree, "-i", "ed")
        assert code == 0, out + err
        cat.parts = v2
        sha_v2 = cat.publish()
        assert qvpm(tree, "-u")[0] == 0
        yield {"base": base, "tree": tree, "server": server,
               "v1": (digests(v1), {p: sha_v1[p] for p in FILES}),
               "v2": (digests(v2), {p: sha_v2[p] for p in FILES})}


def whole(state, prepared):
    """The version the run left, or None when the files or the record are mixed."""
    for name in ("v1", "v2"):
        files, record = prepared[name]
        if state["files"] == files and recorded(state["record"]) == record:
            return name
    return None


@pytest.mark.parametrize("archives_on_disk", [True, False], ids=["archives-on-full-disk", "archives-elsewhere"])
def test_a_full_disk_leaves_one_version_whole_and_recorded(prepared, archives_on_disk, tmp_path):
    if os.geteuid() != 0 or not can_unshare():
        pytest.skip("a private mount namespace needs root (unshare -m failed)")
    outcomes = []
    for free in LEVELS:
        mount = tmp_path / f"disk{free}"
        mount.mkdir()
        job = {"mount": str(mount), "size": PACKAGE * 6 + 512 * 1024, "free": free,
               "template": str(prepared["tree"]), "archives_on_disk": archives_on_disk,
               "temp_elsewhere": str(tmp_path / "tmp"), "qvpm": qvtest.exe("qvpm")}
        script = os.path.join(os.path.dirname(__file__), "full_disk_run.py")
        proc = subprocess.run(["unshare", "-m", "python3", script, json.dumps(job)],
                              capture_output=True, timeout=600)
        assert proc.returncode == 0, proc.stderr.decode()
        result = json.loads(proc.stdout)
        first, again = result["first"], result["again"]
        left = whole(first, prepared)
        assert left is not None, (free, first["code"], first["out"])
        assert (first["code"] == 0) == (left == "v2"), (free, first["out"])
        assert ("[OK]" in first["out"]) == (left == "v2"), (free, first["out"])
        assert whole(again, prepared) == "v2" and again["code"] == 0, (free, again["out"])
        assert os.listdir(mount) == [], "the namespace's disk is never seen outside"
        outcomes.append(left)
    assert outcomes[0] == "v1" and outcomes[-1] == "v2", outcomes
