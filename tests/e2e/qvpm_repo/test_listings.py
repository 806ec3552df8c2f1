"""The package manager's listings, package information and convname, run on a
host tree given with -dest (natively with a Linux folder, under wine with its
Z: form), and once from a copy of the program inside the tree's user folder."""
import os
import re
import shutil

import pytest

import qvtest

FIXTURES = os.path.join(qvtest.SOURCE_DIR, "tests", "fixtures", "qvpm", "repo")


def dest_arg(path):
    return qvtest.winpath(path) if qvtest.IS_WINDOWS else str(path)


@pytest.fixture
def tree(tmp_path):
    user = tmp_path / "host" / "user"
    user.mkdir(parents=True)
    for name in ("main.repo", "local.repo"):
        shutil.copy(os.path.join(FIXTURES, name), user / name)
    return tmp_path / "host"


def qvpm(tree, *args):
    code, out, err = qvtest.run("qvpm", list(args) + ["-dest", dest_arg(tree)])
    return code, out.decode("utf-8"), err.decode("utf-8", "replace")


LONG_EDIT = "edit | EditX 2.1 [3.7 МБ] text editor (2024-01-05)\n"
LONG_PLAIN = "plain | Plain  [0.0 МБ]  ()\n"
LONG_VIEWX = "viewx | ViewX 1.0 [12 МБ] viewer of Ed files ()\n"


@pytest.mark.parametrize("args, expected", [
    (["-l"], LONG_EDIT + LONG_PLAIN + LONG_VIEWX),
    (["-l", "ed"], LONG_EDIT),
    (["-l", "Ed"], LONG_VIEWX),
    (["-l", "_"], ""),
    (["-li"], "edit | EditX 2.0 [3.2 МБ] text editor (2023-12-01)\n" + LONG_PLAIN),
    (["-lis"], "edit plain \n"),
    (["-lis", "pl"], "plain \n"),
])
def test_listings_byte_for_byte(tree, args, expected):
    code, out, _ = qvpm(tree, *args)
    assert (code, out) == (0, expected)


def test_package_information(tree):
    code, out, err = qvpm(tree, "-pi", "edit")
    assert code == 0
    assert out == ("\n\tEditX 2.1 [3.7 МБ] text editor (2024-01-05) GPL\n\n A small editor.\nSecond line.\n\n"
                   "\tТехническая информация\n"
                   "Источник пакета: https://example.org/edit\n"
                   "Ассоциации F4: txt,ini\n"
                   "Ассоциации Enter: txt,log\n")
    assert "hash" in err  # -dest turns the diagnostic lines on
    assert "Передупреждение: не найден пакет для подпакета:  ghost part" in err


def test_diagnostic_hash_line_follows_its_listing_line(tree):
    code, out, _ = qvtest.run("qvpm", ["-l", "ed", "-dest", dest_arg(tree)], merged=True)
    lines = out.decode("utf-8").splitlines()
    assert code == 0 and LONG_EDIT.rstrip("\n") in lines, lines
    after = lines[lines.index(LONG_EDIT.rstrip("\n")) + 1]
    assert after.startswith("hash "), lines
    code, out, _ = qvtest.run("qvpm", ["-pi", "edit", "-dest", dest_arg(tree)], merged=True)
    assert code == 0 and re.search(r"Ассоциации Enter: txt,log\nhash ", out.decode("utf-8")), out


@pytest.mark.parametrize("args", [["-i", "nope"], ["-r", "nope"], ["assoc_enter", "nope"],
                                  ["unassoc_enter", "nope"]])
def test_unknown_package_is_fatal_with_its_line(tree, args):
    code, out, _ = qvpm(tree, *args)
    line = "Error: Error: Package nope not found\n"
    assert code == 1 and (out == line or out.endswith("\n" + line)), out


def test_information_errors(tree):
    code, out, _ = qvpm(tree, "-pi", "help")
    assert (code, out) == (1, "Error: Package help not found\n")
    os.remove(tree / "user" / "main.repo")
    code, out, _ = qvpm(tree, "-pi", "edit")
    assert code == 1
    assert out.startswith("Не удалось загрузить репозитоиий, ошибка:\n   ")
    code, out, _ = qvpm(tree, "-l")
    assert code == 1


def test_without_local_repository(tree):
    os.remove(tree / "user" / "local.repo")
    assert qvpm(tree, "-lis")[:2] == (0, "\n")
    assert qvpm(tree, "-li")[:2] == (0, "")


def test_unnamed_section_in_repository_ends(tree):
    (tree / "user" / "local.repo").write_bytes(b"k = v\n[edit]\nname = E\n")
    code, out, _ = qvpm(tree, "-li")
    assert (code, out) == (1, "Error: Безымянный пакет\n")


def name_mask():
    with open(os.path.join(qvtest.BUILD_DIR, "CMakeCache.txt"), encoding="utf-8") as cache:
        return int(re.search(r"^QV_NAME_MASK:STRING=(\S+)$", cache.read(), re.M).group(1), 0)


def converted(name, mask):
    out = ""
    for ch in name:
        try:
            byte = ch.encode("cp1251")[0]
        except UnicodeEncodeError:
            byte = ord(ch) & 0xFF
        r = byte ^ mask
        if r <= 32:
            r += 128
        out += "\\%o" % r if r == 92 or 127 <= r <= 191 else bytes([r]).decode("cp1251")
    return out + "\n"


def test_convname(tree):
    mask = name_mask()
    name = "Plugin_01 x.wcx" + chr(mask ^ 0x41) + chr(mask ^ 92)
    code, out, _ = qvpm(tree, "convname", name)
    assert (code, out) == (0, converted(name, mask))
    assert "\\" in out


def test_program_inside_the_user_folder(tree, tmp_path):
    program = qvtest.exe("qvpm")
    copy = tree / "user" / os.path.basename(program)
    shutil.copy(program, copy)
    code, out, _ = qvtest.run(str(copy), ["-lis"])
    assert (code, out) == (0, b"edit plain \n")
    outside = tmp_path / "bin"
    outside.mkdir()
    shutil.copy(program, outside / os.path.basename(program))
    code, out, _ = qvtest.run(str(outside / os.path.basename(program)), ["-lis"])
    assert code == 1
    assert out.decode("utf-8").startswith('Error: qvpm is not in "user" dir, exe path: ')
