"""Several archives fetched at once: the output is that of one at a time, in
the same order; a source that fails for one of them, or an archive that no
source has, changes nothing that is installed before its turn."""
import os
import re

import pytest

import qvtest
from catalog import file_states, make_tree, qvpm

PACKAGES = ("a", "b", "c")


def publish(cat, version):
    """Three packages whose archives take three progress dots each."""
    for pid in PACKAGES:
        cat.sections[pid] = {"name": pid.upper(), "category": "tools", "version": str(version)}
        cat.parts[pid] = {f"{pid}.bin": os.urandom(600 * 1024), "version.txt": f"{pid} v{version}"}
    return cat.publish()


def set_parallel(tree, value):
    local = tree / "user" / "local.repo"
    local.write_text(local.read_text().replace("[_meta]\n", f"[_meta]\nparallel_downloads = {value}\n", 1))


def versions(tree):
    found = {}
    for pid in PACKAGES:
        path = tree / "soft" / "tools" / pid / "version.txt"
        found[pid] = path.read_text() if path.exists() else None
    return found


@pytest.fixture
def mirror(site):
    """The catalogue served below /p/, and two host trees that read it."""
    cat, server, _ = site
    cat.sections["_meta"]["sources"] = server.url("p")
    trees = [make_tree(cat.workdir.parent / f"host{n}") for n in (1, 2)]
    return cat, server, trees


def section(out, pid):
    """One package's output, from its announcement to its [OK] line."""
    match = re.search(r"(Установка|Обновление) пакета %s \(%s\) \.\.\.\n(.*?)\[OK\] %s установлен\n"
                      % (pid, pid.upper(), pid), out, re.S)
    assert match, out
    return match.group(2)


@pytest.mark.parametrize("action", [("-i",) + PACKAGES, ("-u", "all")])
def test_archives_arrive_together_and_show_in_turn(mirror, action):
    cat, server, (ahead, one_by_one) = mirror
    publish(cat, 1)
    for tree in (ahead, one_by_one):
        assert qvpm(tree, "-u", server.url("p"))[0] == 0
        if action[0] == "-u":  # installed before, updated now
            assert qvpm(tree, "-i", *PACKAGES)[0] == 0
    if action[0] == "-u":
        publish(cat, 2)
    set_parallel(one_by_one, 1)

    # Each archive is held back until all three are asked at once: only
    # transfers under way together get through without waiting.
    server.fault("p/", "gather", count=3, wait=60)
    server.fault("p/repo", "plain")  # the catalogue itself is not held back
    code, out, err = qvpm(ahead, *action, timeout=300)
    assert code == 0, out + err
    gathered = max(server.most_at_once.values(), default=0)
    server.clear_faults()
    code1, out1, err1 = qvpm(one_by_one, *action, timeout=300)
    assert code1 == 0, out1 + err1

    # The same lines in the same order, but for the trees' names.
    assert out.replace(ahead.name, "T") == out1.replace(one_by_one.name, "T")
    assert err.replace(ahead.name, "T") == err1.replace(one_by_one.name, "T")
    for pid in PACKAGES:
        assert section(out, pid) == "...\ndownload - ok, unpacking - ok\n"
    assert [m.group(1) for m in re.finditer(r"пакета (\w) \(", out)] == list(PACKAGES)
    expected = "v2" if action[0] == "-u" else "v1"
    assert versions(ahead) == {pid: f"{pid} {expected}" for pid in PACKAGES}
    assert gathered == 3


def installed_v1(mirror, sources):
    cat, server, (tree, _) = mirror
    cat.sections["_meta"]["sources"] = '"""\n' + "\n".join(server.url(s) for s in sources) + '\n"""'
    publish(cat, 1)
    assert qvpm(tree, "-u", server.url(sources[0]))[0] == 0
    code, out, err = qvpm(tree, "-u")  # now with the catalogue's list
    assert code == 0, out + err
    code, out, err = qvpm(tree, "-i", *PACKAGES)
    assert code == 0, out + err
    sha = publish(cat, 2)
    assert qvpm(tree, "-u")[0] == 0
    return sha


def test_source_failing_for_one_archive_hands_it_to_the_next(mirror):
    cat, server, (tree, _) = mirror
    sha = installed_v1(mirror, ["p", "q"])
    server.fault(f"p/{sha['b']}", "404")
    code, out, err = qvpm(tree, "-i", *PACKAGES)
    assert code == 0, out + err
    assert section(out, "b") == ("Скачать из 1-го источника не удалось, следующий...\n"
                                 "...\ndownload - ok, unpacking - ok\n")
    assert section(out, "a") == section(out, "c") == "...\ndownload - ok, unpacking - ok\n"
    assert f"Загрузка файла ({server.url('p')}/{sha['b']}): ошибка http 404\n" in err
    assert versions(tree) == {pid: f"{pid} v2" for pid in PACKAGES}


def test_archive_no_source_has_changes_nothing_installed_after_it(mirror, tmp_path):
    cat, server, (tree, _) = mirror
    sha = installed_v1(mirror, ["p"])
    server.fault(f"p/{sha['b']}", "404")
    before = {pid: file_states(tree / "soft" / "tools" / pid) for pid in ("b", "c")}
    temp = tmp_path / "temp"
    temp.mkdir()
    code, out, err = qvpm(tree, "-i", *PACKAGES, env={"TMPDIR": str(temp)})
    assert code == 1 and "[OK] a установлен" in out and "[OK] b" not in out, out + err
    assert f"/p/{sha['c']}" in server.requests  # fetched ahead, never used
    assert versions(tree) == {"a": "a v2", "b": "b v1", "c": "c v1"}
    assert {pid: file_states(tree / "soft" / "tools" / pid) for pid in ("b", "c")} == before
    assert not [d for d, _, _ in os.walk(tree) if os.path.basename(d).startswith(".qvpm-")]
    if not qvtest.IS_WINDOWS:
        assert os.listdir(temp) == []  # the run's folder went, with every archive in it
