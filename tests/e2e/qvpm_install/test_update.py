"""The repository update: failing sources tried in order and the working one
moved first, the icon database, the dump for the front end, and "all"."""
import hashlib

import pytest

from catalog import Catalogue, make_tree, qvpm
from pkgserver import PackageServer


@pytest.fixture
def world(tmp_path):
    with PackageServer(tmp_path / "work" / "served") as server:
        (tmp_path / "work").mkdir()
        cat = Catalogue(tmp_path / "work", server.url("c"))
        cat.categories = {"tools": ("Tools", "tools.ico")}
        for pid, auto in (("auto", None), ("manual", "false")):
            cat.sections[pid] = {"name": pid.title(), "category": "tools"}
            if auto:
                cat.sections[pid]["autoupdate"] = auto
            cat.parts[pid] = {pid + ".exe": "v1"}
        cat.icons = tmp_path / "work" / "icons.db"
        cat.icons.write_bytes(b"ICONS-1")
        yield cat, server, make_tree(tmp_path / "host")


def test_failing_sources_icons_dump_and_all(world):
    cat, server, tree = world
    cat.publish()
    server.fault("a", "404")
    server.fault("b", "refuse")
    (tree / "user" / "local.repo").write_text(
        "[_meta]\nsources = \"\"\"\n%s\n%s\n%s\n\"\"\"\n" % (server.url("a"), server.url("b"), server.url("c")))
    code, out, err = qvpm(tree, "-u")
    assert code == 0, out + err
    assert out.index("Скачать из 1-го источника не удалось") < out.index("Скачать из 2-го источника не удалось")
    assert "Обновление иконок..." in out
    icons_sha1 = hashlib.sha1(b"ICONS-1").hexdigest()
    # The working source is tried first for the rest of the run: the icons come from c at once.
    assert [r for r in server.requests if r.endswith(icons_sha1)] == ["/c/" + icons_sha1]
    assert (tree / "user" / "main.icons").read_bytes() == b"ICONS-1"
    local = (tree / "user" / "local.repo").read_text()
    assert "[_icons]" in local and f"sources = {server.url('c')}" in local

    server.requests.clear()
    code, out, _ = qvpm(tree, "-u", "--dumpini")
    assert "Обновление иконок..." not in out and not [r for r in server.requests if icons_sha1 in r]
    assert "[ОК]\n" in out and "\nSTART\n" in out and out.endswith("\nSTOP\n") and "Доступны" not in out

    assert qvpm(tree, "-i", "auto", "manual")[0] == 0
    cat.parts["auto"] = {"auto.exe": "v2"}
    cat.parts["manual"] = {"manual.exe": "v2"}
    cat.publish()
    code, out, _ = qvpm(tree, "-u", "all")
    assert code == 0
    assert (tree / "soft" / "tools" / "auto" / "auto.exe").read_text() == "v2"
    assert (tree / "soft" / "tools" / "manual" / "manual.exe").read_text() == "v1"
    assert out.endswith("Доступны обновления для 1 пакетов.\nmanual - Manual \n")

    code, out, _ = qvpm(tree, "-u", server.url("a"))
    assert code == 0 and out.endswith("Ошибка: не удалось обновить репозиторий:\n\t не удалось скачать файл\n")
