"""What a real machine meets: an archive that arrives whole but cannot be
unpacked, a source that stalls, a source that serves other bytes, a kill in the
middle of an update. The installed version stays whole, or a re-run ends with
exactly the new one."""
import io
import os
import random
import subprocess
import time
import zipfile

import pytest

import qvtest
from catalog import file_states, native_or_win, qvpm


def package_files(tree):
    folder = tree / "soft" / "tools" / "ed"
    return {os.path.relpath(os.path.join(d, f), folder): open(os.path.join(d, f), "rb").read()
            for d, _, files in os.walk(folder) for f in files}


def staging_left(tree):
    return [d for d, _, _ in os.walk(tree) if os.path.basename(d).startswith(".qvpm-")]


def damaged_archive(name, content):
    """A zip whose one stored entry fails its CRC check."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_STORED) as z:
        z.writestr(name, content)
    data = buffer.getvalue()
    at = data.index(content)
    return data[:at] + bytes([data[at] ^ 0xFF]) + data[at + 1:]


def two_sources(cat, first, second):
    cat.sections["_meta"]["sources"] = f'"""\n{first}\n{second}\n"""'


@pytest.fixture
def editor(site):
    cat, server, tree = site
    cat.sections["ed"] = {"name": "Editor", "category": "tools"}
    cat.sections["ed.docs"] = {"bar": "_"}
    cat.parts = {"ed": {"ed.exe": "v1"}, "ed.docs": {"docs/readme.txt": "docs v1"}}
    cat.publish()
    assert qvpm(tree, "-u", server.url())[0] == 0
    code, out, err = qvpm(tree, "-i", "ed")
    assert code == 0, out + err
    return cat, server, tree


def test_archive_that_cannot_be_unpacked_leaves_the_installed_version(editor):
    cat, server, tree = editor
    cat.parts["ed.docs"] = {"docs/readme.txt": "docs v2"}
    cat.raw["ed"] = damaged_archive("ed.exe", b"version two of the program")
    cat.publish()
    assert qvpm(tree, "-u")[0] == 0
    before = file_states(tree)
    code, out, err = qvpm(tree, "-i", "ed")
    assert code == 1 and "не удалось распаковать пакет" in out and "[OK]" not in out, out + err
    assert file_states(tree) == before
    assert staging_left(tree) == []


def test_stalled_source_is_given_up_for_the_next(editor):
    cat, server, tree = editor
    server.fault("stall", "stall")
    two_sources(cat, server.url("stall"), server.url())
    cat.parts["ed"] = {"ed.exe": "v2"}
    cat.publish()
    assert qvpm(tree, "-u", server.url())[0] == 0
    code, out, err = qvpm(tree, "-i", "ed", timeout=180)
    assert code == 0 and "Скачать из 1-го источника не удалось, следующий..." in out, out + err
    assert package_files(tree)["ed.exe"] == b"v2"


def test_source_with_other_bytes_is_reported_and_the_next_tried(editor):
    cat, server, tree = editor
    server.fault("wrong", "wrong")
    two_sources(cat, server.url("wrong"), server.url())
    cat.parts["ed"] = {"ed.exe": "v2"}
    sha = cat.publish()
    assert qvpm(tree, "-u", server.url())[0] == 0
    code, out, err = qvpm(tree, "-i", "ed")
    assert code == 0 and "не сопадает хэш!" in err and "[OK] ed установлен" in out, out + err
    hashes = [line for line in err.splitlines() if line.startswith("hash: ")]
    assert len(hashes) == 2 and hashes[0] != f"hash: {sha['ed']}" and hashes[1] == f"hash: {sha['ed']}", err
    assert package_files(tree)["ed.exe"] == b"v2"


def kill_at(tree, moment, *args):
    """Runs qvpm and kills it: `moment` is seconds after the start, or "writing"
    for the moment a part of the big file is on disk (staged or in place)."""
    proc = qvtest.start("qvpm", list(args) + ["-dest", native_or_win(tree)])
    if moment == "writing":
        end = time.monotonic() + 60
        while proc.poll() is None and time.monotonic() < end and not partly_written(tree):
            time.sleep(0.002)
    else:
        time.sleep(moment)
    proc.kill()
    return qvtest.stop(proc, 30)


def partly_written(tree):
    for folder, _, files in os.walk(tree):
        if "big.bin" in files and 0 < os.path.getsize(os.path.join(folder, "big.bin")) < (24 << 20):
            return True
    return False


def test_kills_during_an_update_end_in_the_new_files_after_a_re_run(editor):
    cat, server, tree = editor
    rng = random.Random(7)
    big = rng.randbytes(24 << 20)
    cat.parts["ed"] = {"ed.exe": "v2", "data/big.bin": big, "data/small.txt": "small"}
    cat.publish()
    assert qvpm(tree, "-u")[0] == 0
    expected = {"ed.exe": b"v2", os.path.join("data", "big.bin"): big, os.path.join("data", "small.txt"): b"small",
                os.path.join("docs", "readme.txt"): b"docs v1"}
    backup = file_states(tree)

    started = time.monotonic()
    code, out, err = qvpm(tree, "-i", "ed")
    duration = time.monotonic() - started
    assert code == 0 and package_files(tree) == expected, out + err

    # Kills while the big file is being written, and spread over the whole run.
    moments = ["writing"] * 3 + [duration * n / 4 for n in (1, 2, 3)]
    exact = 0
    for n, moment in enumerate(moments):
        restore(tree, backup)
        kill_at(tree, moment, "-i", "ed")
        code, out, err = qvpm(tree, "-i", "ed")
        assert code == 0, out + err
        assert package_files(tree) == expected, (n, out + err)
        assert staging_left(tree) == []
        exact += 1
    assert exact == len(moments)


def restore(tree, states):
    """Puts the tree back as `states` (from file_states) recorded it."""
    for folder, _, files in os.walk(tree, topdown=False):
        for name in files:
            path = os.path.join(folder, name)
            if os.path.relpath(path, tree) not in states:
                os.remove(path)
    for relative, content in states.items():
        path = tree / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content if isinstance(content, bytes) else content.encode())


@pytest.mark.parametrize("mode", ["cut", "norange"])
def test_broken_transfer_goes_on_with_a_range_request(editor, mode):
    """The archive's transfer breaks at 60 %: the source is asked for the rest
    (206), or, when it ignores ranges, sends everything again (200)."""
    cat, server, tree = editor
    data = random.Random(3).randbytes(1 << 20)
    cat.parts["ed"] = {"ed.exe": "v2", "data.bin": data}
    sha = cat.publish()
    assert qvpm(tree, "-u")[0] == 0
    server.fault(sha["ed"], mode, at=0.6)
    code, out, err = qvpm(tree, "-i", "ed")
    assert code == 0 and "Скачать из" not in out, out + err
    tries = [(e["range"], e["status"]) for e in server.log if e["path"].endswith(sha["ed"])]
    size = os.path.getsize(cat.served / sha["ed"])
    assert tries == [(None, 200), (f"bytes={int(size * 0.6)}-", 206 if mode == "cut" else 200)]
    assert package_files(tree)["data.bin"] == data
