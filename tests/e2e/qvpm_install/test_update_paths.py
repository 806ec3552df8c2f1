"""What the repository update does beyond listing: a forced update whose script
ends the run, a package whose updates are disabled, and the front end, updated
first and closed without asking."""
import qvtest
from catalog import native_or_win, qvpm
from programs import MARK, end_program, program_bytes, recording_ravlin, start_program, wait_until, written_path


def sections_of_dump(out):
    """The dump printed after "[ОК]": {section: {key: value}}."""
    sections, current = {}, None
    for line in out.split("\nSTART\n", 1)[1].splitlines():
        if line.startswith("["):
            current = sections.setdefault(line.strip("[]"), {})
        elif current is not None and "=" in line:
            key, value = line.split("=", 1)
            current[key] = value
    return sections


def test_forced_update_runs_its_script_and_ends_the_run(site, tmp_path):
    cat, server, tree = site
    log = tmp_path / "calls.log"
    env = recording_ravlin(tree, log)
    for pid in ("ed", "zz"):
        cat.sections[pid] = {"name": pid.upper(), "category": "tools", "force_update_version": "1"}
        cat.parts[pid] = {pid + ".exe": "v1"}
    cat.publish()
    assert qvpm(tree, "-u", server.url())[0] == 0 and qvpm(tree, "-i", "ed", "zz", env=env)[0] == 0
    assert "cm_ReloadBarIcons" in log.read_text()  # the recording RAVLIN sees the deferred actions
    log.unlink()

    for pid in ("ed", "zz"):
        cat.sections[pid]["force_update_version"] = "2"
        cat.parts[pid] = {pid + ".exe": "v2"}
    if qvtest.IS_WINDOWS:
        cat.parts["ed"]["rec.exe"] = program_bytes("recorder")
        cat.sections["ed"]["force_update_script"] = "rec.exe after forced"
    else:
        cat.parts["ed"]["script.sh"] = f'echo "script $* in $(pwd)" >> "{log}"\n'
        cat.sections["ed"]["force_update_script"] = "sh script.sh after forced"
    sha = cat.publish()
    code, out, err = qvpm(tree, "-u", env=env)
    assert code == 0, out + err
    assert "Срочное обновление ed" in err.splitlines() and "[OK] ed установлен" in out
    # The run ended with the script: zz, forced as well, and the update list never came.
    assert "zz" not in out and "Срочное обновление zz" not in err and "Доступны обновления" not in out
    ed = tree / "soft" / "tools" / "ed"
    assert (ed / "ed.exe").read_text() == "v2" and (tree / "soft" / "tools" / "zz" / "zz.exe").read_text() == "v1"
    local = (tree / "user" / "local.repo").read_text()
    assert f"sha1 = {sha['ed']}" in local and f"sha1 = {sha['zz']}" not in local
    # The script was started without waiting, in the package's folder.
    assert wait_until(lambda: log.exists() and "after forced" in log.read_text())
    calls = log.read_text()
    if qvtest.IS_WINDOWS:
        line, folder = calls.splitlines()
        assert line.replace('"', "") == native_or_win(ed / "rec.exe") + " after forced"
        assert folder.lower() == native_or_win(ed).lower()
    else:
        assert calls == f"script after forced in {ed}\n"
    assert "RAVLIN" not in calls  # no deferred actions after the script


def test_disabled_update_is_never_offered_nor_forced_but_installs_on_request(site):
    cat, server, tree = site
    for pid in ("frozen", "auto"):
        cat.sections[pid] = {"name": pid, "category": "tools", "force_update_version": "1",
                             "assoc_enter_default_on": "false"}
        cat.parts[pid] = {pid + ".exe": "v1"}
    cat.publish()
    assert qvpm(tree, "-u", server.url())[0] == 0 and qvpm(tree, "-i", "frozen", "auto")[0] == 0
    cat.sections["frozen"].update({"disable_update": "true", "force_update_version": "2"})
    cat.parts = {pid: {pid + ".exe": "v2"} for pid in ("frozen", "auto")}
    cat.publish()
    tools = tree / "soft" / "tools"

    code, out, err = qvpm(tree, "-u", "--dumpini")
    assert code == 0 and "Срочное обновление" not in err, out + err
    dump = sections_of_dump(out)
    assert dump["frozen"]["__installed"] == "true"
    assert not {"__updateable", "__force_update", "_assoc_enter_on"} & set(dump["frozen"])
    assert (dump["auto"]["__updateable"], dump["auto"]["_assoc_enter_on"]) == ("true", "false")

    code, out, _ = qvpm(tree, "-u", "all")
    assert code == 0 and out.endswith("Доступны обновления для 0 пакетов.\n")
    assert (tools / "auto" / "auto.exe").read_text() == "v2" and (tools / "frozen" / "frozen.exe").read_text() == "v1"

    # Disabling only keeps the package out of the update's offers; asked for by name it updates.
    code, out, _ = qvpm(tree, "-i", "frozen")
    assert code == 0 and "Обновление пакета frozen (frozen) ..." in out
    assert (tools / "frozen" / "frozen.exe").read_text() == "v2"


def test_front_end_is_installed_and_updated_first_closing_programs_without_asking(site, leftovers):
    cat, server, tree = site
    sleeper = program_bytes("sleeper")
    cat.sections["_qvpm-gui"] = {"name": "qvpm-gui", "type": "root", "path": "user", "exe": "qvpm-gui.exe"}
    cat.sections["ed"] = {"name": "Editor", "category": "tools"}
    cat.parts = {"_qvpm-gui": {"qvpm-gui.exe": sleeper}, "ed": {"ed.exe": sleeper}}
    cat.publish()
    front, editor = tree / "user" / "qvpm-gui.exe", tree / "soft" / "tools" / "ed" / "ed.exe"
    leftovers += [front, editor]

    # Not installed yet counts as updatable: the update installs it.
    code, out, err = qvpm(tree, "-u", server.url())
    assert code == 0, out + err
    assert out.index("\nУстановка пакета _qvpm-gui (qvpm-gui) ...\n") < out.index("\n[OK] _qvpm-gui установлен\n")
    assert out.endswith("Доступны обновления для 0 пакетов.\n")
    assert front.read_bytes() == sleeper and "[_qvpm-gui]" in (tree / "user" / "local.repo").read_text()
    assert qvpm(tree, "-i", "ed")[0] == 0

    running = [start_program(front), start_program(editor)]
    cat.parts = {"_qvpm-gui": {"qvpm-gui.exe": sleeper + MARK}, "ed": {"ed.exe": sleeper + MARK}}
    sha = cat.publish()
    # Nobody answers a question here (natively that counts as Cancel, under wine the box would stay):
    # once the front end is updated, the rest of the run closes programs without asking too.
    code, out, err = qvpm(tree, "-u", "all")
    assert code == 0, out + err
    assert out.index("Обновление пакета _qvpm-gui (qvpm-gui) ...\n") < out.index("\n[OK] _qvpm-gui установлен\n") \
        < out.index("\n[OK] ed установлен\n")
    assert all(proc.wait(timeout=30) is not None for proc in running)
    assert front.read_bytes() == sleeper + MARK and editor.read_bytes() == sleeper + MARK
    assert f"sha1 = {sha['_qvpm-gui']}" in (tree / "user" / "local.repo").read_text()
    assert [line for line in err.splitlines() if line.startswith("start ")] == \
        ["start " + written_path(front), "start " + written_path(editor)]
    assert end_program(front) and end_program(editor)  # both started again at the end of the run

    code, out, _ = qvpm(tree, "-u")
    assert code == 0 and "_qvpm-gui" not in out
