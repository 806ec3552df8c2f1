"""Files as Windows users have them: an archive entry that carries the
read-only attribute is updated and removed like any other, and host folders far
beyond 260 characters (Cyrillic folder names, file names of 100 characters)
install, update and remove packages like a short one."""
import io
import os
import zipfile

import pytest

from catalog import make_tree, qvpm

LONG_NAME = "д" * 40 + "x" * 56 + ".txt"  # 100 characters


def archive(files, read_only=()):
    """A zip made as Windows tools make it; `read_only` entries carry the DOS read-only bit."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        for name, content in files.items():
            info = zipfile.ZipInfo(name, date_time=(2024, 5, 1, 12, 0, 0))
            info.create_system = 0
            info.external_attr = 0x21 if name in read_only else 0x20
            z.writestr(info, content)
    return buffer.getvalue()


def package_files(folder):
    return {os.path.relpath(os.path.join(d, f), folder).replace(os.sep, "/"): open(os.path.join(d, f), "rb").read()
            for d, _, names in os.walk(folder) for f in names}


def test_a_read_only_file_is_updated_and_removed(site):
    cat, server, tree = site
    cat.sections["ed"] = {"name": "Editor", "category": "tools"}
    cat.raw["ed"] = archive({"ed.exe": b"v1", "data/locked.dat": b"r1"}, read_only={"data/locked.dat"})
    cat.publish()
    assert qvpm(tree, "-u", cat.url)[0] == 0
    code, out, err = qvpm(tree, "-i", "ed")
    assert code == 0, out + err
    folder = tree / "soft" / "tools" / "ed"
    assert package_files(folder) == {"ed.exe": b"v1", "data/locked.dat": b"r1"}
    assert not os.stat(folder / "data" / "locked.dat").st_mode & 0o222  # installed read-only

    cat.raw["ed"] = archive({"ed.exe": b"v2", "data/locked.dat": b"r2"}, read_only={"data/locked.dat"})
    cat.publish()
    assert qvpm(tree, "-u")[0] == 0
    code, out, err = qvpm(tree, "-i", "ed")
    assert code == 0 and "[OK] ed установлен" in out, out + err
    assert package_files(folder) == {"ed.exe": b"v2", "data/locked.dat": b"r2"}

    code, out, err = qvpm(tree, "-r", "ed")
    assert code == 0 and "[OK] ed удалён" in out, out + err
    assert not folder.exists() and "[ed]" not in (tree / "user" / "local.repo").read_text()


def long_tree(base, length):
    """A host folder whose path is at least `length` characters, of Cyrillic folder names."""
    path = base
    while len(str(path)) < length:
        path = path / ("папка-" + "ж" * 30)
    return make_tree(path)


@pytest.mark.parametrize("length", [250, 400])
def test_a_long_host_folder_works_like_a_short_one(site, tmp_path, length):
    cat, server, _ = site
    tree = long_tree(tmp_path / "deep", length)
    cat.sections["ed"] = {"name": "Editor", "category": "tools"}
    cat.sections["ed.docs"] = {"bar": "_"}
    cat.parts = {"ed": {"ed.exe": "v1", "lib/" + LONG_NAME: "long v1"},
                 "ed.docs": {"docs/" + LONG_NAME: "docs v1"}}
    cat.publish()
    assert qvpm(tree, "-u", server.url(), timeout=300)[0] == 0
    code, out, err = qvpm(tree, "-i", "ed", timeout=300)
    assert code == 0 and "[OK] ed установлен" in out, out + err
    folder = tree / "soft" / "tools" / "ed"
    assert package_files(folder) == {"ed.exe": b"v1", "lib/" + LONG_NAME: b"long v1", "docs/" + LONG_NAME: b"docs v1"}

    cat.parts = {"ed": {"ed.exe": "v2", "lib/" + LONG_NAME: "long v2"}, "ed.docs": {"docs/" + LONG_NAME: "docs v2"}}
    cat.publish()
    assert qvpm(tree, "-u", timeout=300)[0] == 0
    code, out, err = qvpm(tree, "-i", "ed", timeout=300)
    assert code == 0 and "[OK] ed установлен" in out, out + err
    assert package_files(folder) == {"ed.exe": b"v2", "lib/" + LONG_NAME: b"long v2", "docs/" + LONG_NAME: b"docs v2"}

    code, out, err = qvpm(tree, "-r", "ed", timeout=300)
    assert code == 0 and "[OK] ed удалён" in out, out + err
    assert not folder.exists()
