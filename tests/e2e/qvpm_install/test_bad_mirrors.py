"""Mirrors that misbehave the way real ones do, listed before a good one: the
install or the catalogue update gets what the good one has, and nothing of the
bad one is joined to it; with no good mirror the installed version stays whole."""
import os

import pytest

from catalog import file_states, qvpm

FAILED_FETCH = "Скачать из 1-го источника не удалось, следующий..."
FAILED_UNPACK = "Распаковать из 1-го источника не удалось, следующий..."

# mode, its options: each a first source that must not keep the run from the second
BAD = {
    "overlong": ("overlong", {}),
    "foreign": ("foreign", {}),
    "endless": ("endless", {"send": 4 << 20}),
    "html": ("html", {}),
    "rangeless": ("rangeless", {"at": 0.5, "times": 9}),
    "trickle": ("trickle", {}),
}


@pytest.fixture
def mirrored(site):
    """ed v1 installed; the catalogue lists a bad mirror first and the good one second."""
    cat, server, tree = site
    cat.sections["_meta"]["sources"] = f'"""\n{server.url("bad")}\n{server.url()}\n"""'
    cat.sections["ed"] = {"name": "Editor", "category": "tools", "version": "1"}
    cat.parts = {"ed": {"ed.exe": "v1", "data.bin": bytes(range(256)) * 4096}}
    cat.publish()
    assert qvpm(tree, "-u", server.url())[0] == 0
    code, out, err = qvpm(tree, "-i", "ed")
    assert code == 0, out + err
    cat.sections["ed"]["version"] = "2"
    cat.parts["ed"] = {"ed.exe": "v2", "data.bin": bytes(range(255, -1, -1)) * 4096}
    return cat, server, tree


def served_from_bad(server, mode):
    name, options = BAD[mode]
    server.fault("bad", name, **options)


def installed_exe(tree):
    return (tree / "soft" / "tools" / "ed" / "ed.exe").read_bytes()


@pytest.mark.parametrize("mode", ["overlong", "foreign", "endless", "html", "rangeless", "trickle"])
def test_install_gets_the_archive_of_the_good_mirror(mirrored, mode):
    cat, server, tree = mirrored
    cat.publish()
    assert qvpm(tree, "-u", server.url())[0] == 0  # the catalogue from the good mirror
    served_from_bad(server, mode)
    code, out, err = qvpm(tree, "-i", "ed", timeout=240)
    assert code == 0 and FAILED_FETCH in out and "[OK] ed установлен" in out, out + err
    assert installed_exe(tree) == b"v2"
    if mode in ("endless", "overlong"):  # the catalogue's exact length gives such a source up at once
        size = (cat.served / cat.sections["ed"]["sha1"]).stat().st_size
        assert f"is not the archive's {size}" in err, err
    # the good mirror was asked for the whole archive, never for a piece
    good = [e for e in server.log if not e["path"].startswith("/bad/") and e["path"].endswith(cat.sections["ed"]["sha1"])]
    assert good and all(e["range"] is None for e in good), good


@pytest.mark.parametrize("mode", ["overlong", "foreign", "html", "rangeless"])
def test_update_gets_the_catalogue_of_the_good_mirror(mirrored, mode):
    cat, server, tree = mirrored
    served_from_bad(server, mode)
    cat.publish()
    code, out, err = qvpm(tree, "-u", timeout=240)
    assert code == 0 and (FAILED_FETCH in out or FAILED_UNPACK in out), out + err
    assert "version = 2" in (tree / "user" / "main.repo").read_text()


def test_catalogue_without_end_fails_its_source(mirrored):
    """The catalogue's length is not published: a body without a length that
    never ends is given up at the catalogue's bound, and the next source serves."""
    cat, server, tree = mirrored
    server.fault("bad", "endless", unsized=1, send=512 << 20)
    cat.publish()
    code, out, err = qvpm(tree, "-u", timeout=240)
    assert code == 0 and FAILED_FETCH in out and FAILED_UNPACK not in out, out + err
    assert f'Get "{server.url("bad")}/repo": more bytes than the archive\'s {128 << 20}' in err, err
    assert "version = 2" in (tree / "user" / "main.repo").read_text()
    assert server.body_bytes < 256 << 20


@pytest.mark.parametrize("operation", ["-i", "-u"])
def test_no_good_mirror_leaves_everything_as_it_was(mirrored, operation):
    cat, server, tree = mirrored
    cat.publish()
    assert qvpm(tree, "-u", server.url())[0] == 0
    server.fault("bad", "foreign")
    server.fault("", "html")  # every other path
    before = file_states(tree)
    if operation == "-i":
        code, out, err = qvpm(tree, "-i", "ed")
        assert code == 1 and "не удалсь установить пакет ed" in out, out + err
        assert file_states(tree) == before
    else:  # the update goes on with the catalogue it had
        cat.sections["ed"]["version"] = "3"
        cat.publish()
        code, out, err = qvpm(tree, "-u")
        assert code == 0 and "Распаковать из 2-го источника не удалось, следующий..." in out, out + err
        assert "не удалось обновить репозиторий" in out
        assert file_states(tree)[os.path.join("user", "main.repo")] == before[os.path.join("user", "main.repo")]
    assert installed_exe(tree) == b"v1"
