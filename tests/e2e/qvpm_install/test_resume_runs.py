"""A transfer cut by the end of the process goes on at the next run: the
archive's bytes so far stay in user/partial under its digest, and the next
-i asks the same source only for the rest."""
import random
import time

import qvtest
from catalog import Catalogue, make_tree, native_or_win, qvpm
from pkgserver import PackageServer

SIZE = 24 << 20


def test_a_killed_transfer_is_continued_by_the_next_run(tmp_path):
    work = tmp_path / "work"
    work.mkdir()
    tree = make_tree(tmp_path / "host")
    # Slow enough to be caught at half way, fast enough for a test.
    with PackageServer(work / "served", rate=6 << 20) as server:
        cat = Catalogue(work, server.url())
        cat.categories = {"tools": ("Tools", "tools.ico")}
        cat.sections["ed"] = {"name": "Editor", "category": "tools"}
        cat.parts = {"ed": {"ed.exe": "v1", "big.bin": random.Random(5).randbytes(SIZE)}}
        sha1 = cat.publish()["ed"]
        archive = (cat.served / sha1).stat().st_size
        assert qvpm(tree, "-u", server.url())[0] == 0
        partial = tree / "user" / "partial" / sha1
        proc = qvtest.start("qvpm", ["-i", "ed", "-dest", native_or_win(tree)])
        end = time.monotonic() + 120
        while proc.poll() is None and time.monotonic() < end and not (
                partial.exists() and partial.stat().st_size >= archive // 2):
            time.sleep(0.01)
        proc.kill()
        qvtest.stop(proc, 30)
        kept = partial.stat().st_size
        assert archive // 2 <= kept < archive
        code, out, err = qvpm(tree, "-i", "ed", timeout=180)
        assert code == 0 and "[OK] ed установлен" in out, out + err
        ranges = [e["range"] for e in server.log if e["path"].endswith(sha1)]
        assert ranges[0] is None and ranges[-1] is not None, ranges
        start = int(ranges[-1].split("=")[1].rstrip("-"))
        assert archive // 2 <= start <= kept
        assert server.body_bytes <= 1.1 * archive  # both runs together
    assert (tree / "soft" / "tools" / "ed" / "big.bin").stat().st_size == SIZE
    assert not partial.exists() and not (tree / "user" / "partial" / (sha1 + ".state")).exists()
