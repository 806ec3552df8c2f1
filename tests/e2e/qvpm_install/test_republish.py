"""Two publications within one second, of the same size, are told apart: by
nginx (whose ETag is the time in seconds and the size) and by a server that
sends only Last-Modified, the next -u after the second one brings it."""
import os
import time

import pytest

from catalog import Catalogue, make_tree, qvpm
from nginx_mirror import NginxMirror
from pkgserver import PackageServer


def same_second_republication(cat, tree, url):
    """Publishes version 1, -u, publishes a new version of the same size at
    once; the catalogue after the next -u and the version published."""
    cat.sections["_meta"]["sources"] = url
    cat.sections["ed"] = {"name": "Editor", "category": "tools", "version": "1"}
    cat.parts = {"ed": {"ed.exe": "v1"}}
    cat.publish()
    # The publication's time at the start of its second, as a publication made
    # in the same second as the one below would have it.
    second = int(time.time())
    os.utime(cat.served / "repo", (second, second))
    code, out, err = qvpm(tree, "-u", url)
    assert code == 0, out + err
    size = (cat.served / "repo").stat().st_size
    # The compressed size varies by a byte with the serial: publish again (a
    # few times at most) until the new catalogue has the old one's size.
    for version in range(2, 12):
        cat.sections["ed"]["version"] = str(version)
        cat.publish()
        if (cat.served / "repo").stat().st_size == size:
            break
    assert int((cat.served / "repo").stat().st_mtime) > second
    code, out, err = qvpm(tree, "-u")
    assert code == 0, out + err
    return (tree / "user" / "main.repo").read_text(), cat.sections["ed"]["version"]


@pytest.mark.parametrize("server", ["nginx", "last-modified only"])
def test_a_republication_within_the_second_is_seen(tmp_path, server):
    work = tmp_path / "work"
    work.mkdir()
    (work / "served").mkdir()
    tree = make_tree(tmp_path / "host")
    if server == "nginx":
        with NginxMirror(work / "served", tmp_path / "nginx") as mirror:
            cat = Catalogue(work, mirror.url())
            cat.categories = {"tools": ("Tools", "tools.ico")}
            text, version = same_second_republication(cat, tree, mirror.url())
            assert [status for path, _, status in mirror.requests() if path == "/repo"][-1] == 200
    else:
        with PackageServer(work / "served", etag=False) as mirror:
            cat = Catalogue(work, mirror.url())
            cat.categories = {"tools": ("Tools", "tools.ico")}
            text, version = same_second_republication(cat, tree, mirror.url())
    assert f"version = {version}" in text
