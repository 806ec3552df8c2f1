"""Sixteen archives fetched at once from a mirror whose connection queue is
short (a small listen backlog and slow accepts): the connections beyond the
queue time out at the one-second limit, are made again once the transfers
before them have started, and every package is installed."""
import os

from catalog import Catalogue, make_tree, qvpm
from pkgserver import PackageServer

PACKAGES = [f"p{n:02}" for n in range(24)]


def test_sixteen_at_once_against_a_short_queue_install_everything(tmp_path):
    work = tmp_path / "work"
    work.mkdir()
    with PackageServer(work / "served", queue=(1, 0.25)) as server:
        cat = Catalogue(work, server.url())
        cat.categories = {"tools": ("Tools", "tools.ico")}
        for pid in PACKAGES:
            cat.sections[pid] = {"name": pid.upper(), "category": "tools", "version": "1"}
            cat.parts[pid] = {f"{pid}.bin": os.urandom(64 * 1024), "version.txt": f"{pid} v1"}
        cat.publish()
        tree = make_tree(tmp_path / "host")
        assert qvpm(tree, "-u", server.url())[0] == 0
        local = tree / "user" / "local.repo"
        local.write_text(local.read_text().replace("[_meta]\n", "[_meta]\nparallel_downloads = 16\n", 1))

        code, out, err = qvpm(tree, "-i", *PACKAGES, timeout=300)
        assert code == 0, out + err
        assert "источника не удалось" not in out and "Get \"" not in err, out + err
        for pid in PACKAGES:
            assert f"[OK] {pid} установлен" in out
            assert (tree / "soft" / "tools" / pid / "version.txt").read_text() == f"{pid} v1"
        assert sorted(p.split("/")[-1] for p in server.requests[1:]) == sorted(
            cat.sections[pid]["sha1"] for pid in PACKAGES)
