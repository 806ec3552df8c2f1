"""Installation, update, a failing source, a declined forced update and removal
against the test package server, on a host tree given with -dest. Natively the
host's helpers (RAVLIN, pickora) are recording scripts and hooks run sh."""
import os
import re

import pytest

import qvtest
from catalog import Catalogue, file_states, make_tree, qvpm, read_utf16, recorder
from pkgserver import PackageServer


@pytest.fixture
def world(tmp_path):
    with PackageServer(tmp_path / "work" / "served") as server:
        (tmp_path / "work").mkdir()
        cat = Catalogue(tmp_path / "work", server.url())
        cat.categories = {"tools": ("Tools", "tools.ico"), "plugins": ("Plugins", "plug.ico")}
        cat.sections["ed"] = {"name": "Editor", "category": "tools", "version": "1", "assoc_f4": "txt,log",
                              "assoc_enter": "txt", "force_update_version": "1"}
        cat.sections["ed.docs"] = {"bar": "_", "exclude_update": "Settings"}
        cat.sections["view"] = {"name": "Viewer", "category": "plugins", "type": "wdx", "detect": 'EXT="TXT"'}
        cat.parts = {"ed": {"ed.exe": "v1", "hook.sh": 'echo "$1" >> ../../../hooks.log\n'},
                     "ed.docs": {"docs/readme.txt": "docs v1", "settings/user.ini": "default"},
                     "view": {"view.wdx64": "plugin"}}
        if not qvtest.IS_WINDOWS:
            cat.sections["ed"]["exec_after_install"] = "sh hook.sh after"
            cat.sections["ed"]["exec_on_register"] = "sh hook.sh register"
            cat.sections["ed"]["exec_before_remove"] = "sh hook.sh before_remove"
        tree = make_tree(tmp_path / "host")
        log = tmp_path / "helpers.log"
        if not qvtest.IS_WINDOWS:
            recorder(tree / "user" / "soft" / "RAVLIN" / "RAVLIN.exe", log)
            recorder(tree / "user" / "pickora.exe", log)
        yield cat, server, tree, log


def helper_lines(log):
    return log.read_text().splitlines() if log.exists() else []


def assoc_text(tree):
    found = [p for p in tree.rglob("*") if p.name.lower() == "user_assoc.ini"]
    return read_utf16(found[0]) if found else ""


def test_install_update_failing_source_declined_force_and_removal(world):
    cat, server, tree, log = world
    sha = cat.publish()
    code, out, _ = qvpm(tree, "-u", server.url())
    assert code == 0 and "Доступны обновления для 0 пакетов." in out
    assert f"sources = {server.url()}" in (tree / "user" / "local.repo").read_text()

    code, out, err = qvpm(tree, "-i", "ed", "view")
    assert code == 0, out + err
    # Each part shows its dots, then "download - ok, unpacking" and " - ok" on
    # one line, its hash line on the error stream.
    part_line = r"\.+\ndownload - ok, unpacking - ok\n"
    assert re.search(r"\nУстановка пакета ed \(Editor\) \.\.\.\n(%s){2}\[OK\] ed установлен\n" % part_line, out), out
    assert re.search(r"\nУстановка пакета view \(Viewer\) \.\.\.\n%s\[OK\] view установлен\n" % part_line, out), out
    assert sorted(re.findall(r"\nhash: ([0-9a-f]{40})\n", err)) == sorted([sha["ed"], sha["ed.docs"], sha["view"]])
    ed = tree / "soft" / "tools" / "ed"
    assert (ed / "ed.exe").read_text() == "v1" and (ed / "docs" / "readme.txt").read_text() == "docs v1"
    assert "view.wdx64" in (tree / "vxmain.ini").read_text()
    assert "%VARNIX_PATH%\\soft\\tools\\ed\\ed.exe" in read_utf16(tree / "user" / "bars" / "tools.bar")
    assert "%VARNIX_PATH%\\user\\bars\\tools.bar" in read_utf16(tree / "default.bar")
    assert "*.txt" in assoc_text(tree)
    local = (tree / "user" / "local.repo").read_text()
    assert "\ned.exe\nhook.sh\n" in local and "_assoc_enter_on = true" in local
    if not qvtest.IS_WINDOWS:
        assert (tree / "hooks.log").read_text() == "after\nregister\n"
        lines = helper_lines(log)
        assert lines[0] == "pickora.exe /add txt,log ..\\soft\\tools\\ed\\ed.exe"
        ravlin = [line for line in lines if line.startswith("RAVLIN.exe")]
        # Sent once each at the end of the batch, in the order first queued.
        assert ravlin == ["RAVLIN.exe /ef vcm(519, 1) eval(send_wait(`{ENTER}`,findwnd(TDlgCustomColors)))",
                          "RAVLIN.exe /ef delay(100) vem(`cm_ReloadBarIcons`) delay(250)",
                          "RAVLIN.exe /ef delay(100) vem(`cm_UnloadPlugins`) delay(250) "
                          "vem(`cm_ConfigSaveSettings`) delay(250)"]

    code, out, _ = qvpm(tree, "-i", "ed")
    assert code == 0 and "Обновление пакета ed не требуется" in out

    # The Enter association switched off and on again by the user; registration hooks on demand.
    assert qvpm(tree, "unassoc_enter", "ed")[0] == 0
    assert "*.txt" not in assoc_text(tree)
    assert "_assoc_enter_on = false" in (tree / "user" / "local.repo").read_text()
    assert qvpm(tree, "assoc_enter", "ed")[0] == 0
    assert "*.txt" in assoc_text(tree)
    assert "_assoc_enter_on = true" in (tree / "user" / "local.repo").read_text()
    if not qvtest.IS_WINDOWS:
        assert qvpm(tree, "register")[0] == 0
        assert (tree / "hooks.log").read_text() == "after\nregister\nregister\n"

    # Only the changed part is fetched; the user's settings survive.
    (ed / "settings" / "user.ini").write_text("mine")
    cat.parts["ed.docs"]["docs/readme.txt"] = "docs v2"
    sha = cat.publish()
    code, out, _ = qvpm(tree, "-u")
    assert "Доступны обновления для 1 пакетов." in out and "ed" in out.splitlines()[-1]
    server.requests.clear()
    code, out, err = qvpm(tree, "-i", "ed")
    assert code == 0, out + err
    assert [r for r in server.requests] == ["/" + sha["ed.docs"]]
    assert (ed / "docs" / "readme.txt").read_text() == "docs v2"
    assert (ed / "settings" / "user.ini").read_text() == "mine"
    assert (ed / "ed.exe").read_text() == "v1"

    # A source that fails leaves the installed package exactly as it was.
    cat.parts["ed.docs"]["docs/readme.txt"] = "docs v3"
    cat.parts["ed"]["ed.exe"] = "v3"
    sha = cat.publish()
    qvpm(tree, "-u")
    server.fault(sha["ed.docs"], "404")
    before = file_states(tree)
    code, out, _ = qvpm(tree, "-i", "ed")
    assert code == 1 and "не удалось распаковать пакет" in out
    assert file_states(tree) == before
    # A source that serves other bytes: the digest line shows what arrived.
    server.fault(sha["ed.docs"], "wrong")
    code, out, err = qvpm(tree, "-i", "ed")
    assert code == 1 and "\ndownload - ok, unpacking" in out and "не сопадает хэш!" in out + err, out + err
    assert re.search(r"\nhash: (?!%s)[0-9a-f]{40}\n" % sha["ed.docs"], err), err
    assert file_states(tree) == before
    server.clear_faults()

    # A declined forced update (offered by the repository update) changes nothing but the catalogue.
    cat.sections["ed"]["force_update_version"] = "2"
    cat.sections["ed"]["message_before_force_update"] = "Обновить сейчас?"
    cat.publish()
    before = file_states(tree)
    if qvtest.IS_WINDOWS:
        code, out, _, box = qvtest.run_answering("qvpm", ["-u", "-dest", qvtest.winpath(tree)], press="Cancel")
        out = out.decode()
        assert box["text"] == "Обновить сейчас?"
    else:
        code, out, _ = qvpm(tree, "-u")
    assert code == 0 and "Доступны обновления для 1 пакетов." in out
    after = file_states(tree)
    main, local = os.path.join("user", "main.repo"), os.path.join("user", "local.repo")
    for path in (main, os.path.join("user", "catalogue.trust")):  # the new catalogue and its serial, remembered
        assert before.pop(path) != after.pop(path)
    for states in (before, after):  # the validators of the catalogue change with it
        states[local] = re.sub(rb"(?m)^repo_(etag|last_modified|sha1) = .*\n", b"", states[local])
    assert after == before

    code, out, err = qvpm(tree, "-r", "ed", "view")
    assert code == 0, out + err
    assert "[OK] ed удалён" in out and "[OK] view удалён" in out
    assert not (tree / "soft" / "tools").exists() and not (tree / "plugins" / "wdx" / "view").exists()
    assert "view.wdx64" not in (tree / "vxmain.ini").read_text()
    assert not (tree / "user" / "bars" / "tools.bar").exists()
    assert "tools.bar" not in read_utf16(tree / "default.bar")
    assert "*.txt" not in assoc_text(tree)
    local = (tree / "user" / "local.repo").read_text()
    assert "[ed]" not in local and "[view]" not in local and "[_meta]" in local
    if not qvtest.IS_WINDOWS:
        assert (tree / "hooks.log").read_text().endswith("before_remove\n")
        assert "pickora.exe /del ..\\soft\\tools\\ed\\ed.exe" in helper_lines(log)
