"""Downloads, deciphering, unpacking and the signed catalogue against the test
package server, with what qvrepo published. Natively and under wine."""

import hashlib
import os
import re

import pytest

import qvtest
from pkgserver import PackageServer

SEED = os.path.join(qvtest.SOURCE_DIR, "tests", "fixtures", "deploy", "repo_signing.seed")
PACKAGE_FILES = {
    "bin/tool.exe": b"MZ" + bytes(range(256)) * 40,
    "docs/sub/a.txt": "привет\n".encode() * 100,
    "readme.txt": b"read me\n",
}


def host_path(path):
    return qvtest.winpath(path) if qvtest.IS_WINDOWS else str(path)


def run_ok(prog, args, env=None):
    code, out, err = qvtest.run(prog, [str(a) for a in args], env=env)
    assert code == 0, (out.decode(errors="replace"), err.decode(errors="replace"))
    return out.decode(), err.decode()


def fetch(args, tmp):
    code, out, err = qvtest.run("qvfetch", [str(a) for a in args], env={"TMPDIR": str(tmp)})
    return code, out.decode(), err.decode()


@pytest.fixture(scope="module")
def published(tmp_path_factory):
    root = tmp_path_factory.mktemp("published")
    package = root / "package"
    for name, data in PACKAGE_FILES.items():
        (package / name).parent.mkdir(parents=True, exist_ok=True)
        (package / name).write_bytes(data)
    (package / "empty").mkdir()
    parts, out = root / "parts", root / "www"
    parts.mkdir()
    sha1 = run_ok("qvrepo", ["pack", host_path(package), host_path(parts)])[0].strip()
    assert re.fullmatch(r"[0-9a-f]{40}", sha1)
    catalogue = f"[_cat:tools]\nname = Tools\nicon = t.ico\n\n[demo]\nname = Demo\nsha1 = {sha1}\n"
    (root / "main.repo").write_text(catalogue)
    icons = bytes(range(256)) * 9
    (root / "main.icons").write_bytes(icons)
    run_ok("qvrepo", ["publish", host_path(root / "main.repo"), host_path(parts), host_path(out),
                      "--seed", host_path(SEED), "--icons", host_path(root / "main.icons"), "--no-sources"])
    (out / "empty-body").write_bytes(b"")
    return {"www": out, "sha1": sha1, "icons": icons, "icons_sha1": hashlib.sha1(icons).hexdigest()}


@pytest.fixture
def server(published):
    with PackageServer(published["www"]) as srv:
        yield srv


def test_only_the_third_source_works(published, server, tmp_path):
    sha1 = published["sha1"]
    server.fault("a/", "404")
    server.fault("b/", "500")
    a, b, c = server.url("a"), server.url("b"), server.url("c")
    dest = tmp_path / "part.zip"
    code, out, err = fetch(["list", host_path(dest), f"{sha1},{sha1}", a, b, c], tmp_path)
    assert code == 0, out + err
    assert err.splitlines() == [f"Загрузка файла ({a}/{sha1}): ошибка http 404",
                                f"Загрузка файла ({b}/{sha1}): ошибка http 500"]
    assert "Скачать из 1-го источника не удалось, следующий...\n" in out
    assert "Скачать из 2-го источника не удалось, следующий...\n" in out
    assert out.count(f"sources: {c} {b} {a}") == 2
    assert server.requests == [f"/a/{sha1}", f"/b/{sha1}", f"/c/{sha1}", f"/c/{sha1}"]
    assert hashlib.sha1(dest.read_bytes()).hexdigest() == sha1  # deciphered on the way


def test_broken_transfers_leave_nothing(published, server, tmp_path):
    sha1 = published["sha1"]
    server.fault("drop/", "drop")
    server.fault("wrong/", "wrong")
    dest = tmp_path / "dropped"
    code, out, _ = fetch(["file", host_path(dest), f"{server.url('drop')}/{sha1}"], tmp_path)
    assert code == 3 and "\nerror: " in out
    assert not dest.exists()
    code, out, _ = fetch(["list", host_path(dest), sha1, server.url("drop")], tmp_path)
    assert "error: не удалось скачать файл" in out and not dest.exists()
    code, out, _ = fetch(["unpack", sha1, host_path(tmp_path / "pkg"), "1", server.url("wrong")], tmp_path)
    assert out.rstrip().endswith("error: не сопадает хэш!")
    assert not (tmp_path / "pkg").exists()
    if not qvtest.IS_WINDOWS:
        # The run's own temporary folder went with the process, its archive with it.
        assert not [n for n in os.listdir(tmp_path) if n.startswith("qvtmp")]


def test_unpack_after_broken_source_and_redirect(published, server, tmp_path):
    sha1 = published["sha1"]
    server.fault("drop/", "drop")
    server.fault("r/", "redirect", to=server.url("slow"))
    server.fault("slow/", "slow")
    dest = tmp_path / "pkg"
    # The digest is of the download that worked, not of the broken one before it.
    code, out, err = fetch(["unpack", sha1, host_path(dest), "0", server.url("drop"), server.url("r")], tmp_path)
    assert code == 0, out + err
    assert "\ndownload - ok, unpacking - ok\n" in out
    assert f"\nhash: {sha1}\n" in err
    # The broken source is asked once more (it ignores the range and breaks
    # again), then the next one, whose redirect target ignores the range too.
    assert out.count("Скачать из 1-го источника не удалось, следующий...") == 1
    names = [line[len("name: "):] for line in out.splitlines() if line.startswith("name: ")]
    assert names == ["bin/", "bin/tool.exe", "docs/", "docs/sub/", "docs/sub/a.txt", "empty/", "readme.txt",
                     "bin", "docs", "docs\\sub", "empty"]
    for name, data in PACKAGE_FILES.items():
        assert (dest / name).read_bytes() == data
    assert (dest / "empty").is_dir()
    assert server.requests == [f"/drop/{sha1}", f"/drop/{sha1}", f"/r/{sha1}", f"/slow/{sha1}"]


def test_empty_body_and_icon_database(published, server, tmp_path):
    dest = tmp_path / "empty"
    code, out, _ = fetch(["file", host_path(dest), server.url("empty-body")], tmp_path)
    assert code == 0 and out == ".\nok\n"
    assert dest.read_bytes() == b""
    icons = tmp_path / "main.icons"
    code, out, _ = fetch(["list", host_path(icons), published["icons_sha1"], server.url()], tmp_path)
    assert code == 0, out
    assert icons.read_bytes() == published["icons"]


def test_signed_catalogue(published, server, tmp_path):
    server.fault("gone/", "404")
    dest = tmp_path / "main.repo"
    code, out, err = fetch(["repo", host_path(dest), server.url("gone"), server.url("x")], tmp_path)
    assert code == 0, out + err
    text = dest.read_text()
    assert f"sha1 = {published['sha1']}" in text
    assert f"[_icons]\nsha1 = {published['icons_sha1']}" in text
    server.fault("x/", "wrong")
    code, out, _ = fetch(["repo", host_path(tmp_path / "other.repo"), server.url("x")], tmp_path)
    assert code == 1 and out.rstrip().endswith("zip read error")
    assert not (tmp_path / "other.repo").exists()


def served_size(published):
    return os.path.getsize(published["www"] / published["sha1"])


@pytest.mark.parametrize("mode", ["cut", "norange"])
def test_broken_transfer_goes_on_from_where_it_stopped(published, server, tmp_path, mode):
    """One source that breaks off once: it is asked again for the rest; one that
    ignores ranges sends everything again, which is read from the start."""
    sha1, size = published["sha1"], served_size(published)
    server.fault("m/", mode, at=0.6)
    dest = tmp_path / "pkg"
    code, out, err = fetch(["unpack", sha1, host_path(dest), "1", server.url("m")], tmp_path)
    assert code == 0, out + err
    assert "Скачать из" not in out and f"\nhash: {sha1}\n" in err
    for name, data in PACKAGE_FILES.items():
        assert (dest / name).read_bytes() == data
    kept = int(size * 0.6)
    first, second = server.log
    assert first["range"] is None and second["range"] == f"bytes={kept}-"
    assert second["status"] == (206 if mode == "cut" else 200)
    assert server.body_bytes == (size if mode == "cut" else kept + size)
    # One dot for the piece that ended with the break, one for the rest.
    assert out.startswith("tmp: ") and out.split("\n")[1] == ".."


def test_source_that_breaks_twice_leaves_the_next_to_start_anew(published, server, tmp_path):
    """A source that breaks off, and again on its second try without a byte:
    the next source is asked for the whole archive (a piece of one mirror is
    never joined to the rest of another)."""
    sha1, size = published["sha1"], served_size(published)
    server.fault("a/", "cut", at=0.5, times=2)
    dest = tmp_path / "pkg"
    code, out, err = fetch(["unpack", sha1, host_path(dest), "1", server.url("a"), server.url("b")], tmp_path)
    assert code == 0, out + err
    assert [(e["path"].split("/")[1], e["range"], e["status"]) for e in server.log] == [
        ("a", None, 200), ("a", f"bytes={size // 2}-", 206), ("b", None, 200)]
    assert out.count("Скачать из 1-го источника не удалось, следующий...") == 1
    assert server.body_bytes == size // 2 + size
