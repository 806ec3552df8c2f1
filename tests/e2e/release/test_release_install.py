"""The release as a user gets it, under wine: the released qvpm alone in an empty
host tree's User folder fetches the released catalogue, installs every package it
lists where the host and qvpm look for each, and later replaces itself with a
second release's qvpm through the three stages of its self-update."""
import shutil
import subprocess
import sys
import time

import qvtest
from catalog import CIPHER_KEY, SEED
from release_run import NATIVE_QVREPO, SOURCE, files_below, read_repo, release

sys.path.insert(0, str(SOURCE / "tests" / "e2e" / "pickora"))
import chooser_file  # noqa: E402

pytestmark = qvtest.windows_only


def wait_until(predicate, limit=120):
    end = time.monotonic() + limit
    while not predicate() and time.monotonic() < end:
        time.sleep(0.25)
    return predicate()


def make_host(root):
    """An empty host tree: vxmain.ini, the user association file and the User folder."""
    (root / "User").mkdir(parents=True)
    (root / "vxmain.ini").write_text("[Configuration]\nLanguage=rus\n")
    (root / "User" / "user_assoc.ini").write_bytes("[Associations]\n".encode("utf-16"))
    return root


def qvpm(host, *args):
    code, out, err = qvtest.run(str(host / "User" / "qvpm.exe"), list(args), timeout=300)
    return code, out.decode("utf-8", "replace"), err.decode("utf-8", "replace")


def installed(host):
    return read_repo(host / "User" / "local.repo")


def wait_for_self_update(host, version):
    """The three stages ran: the side folder is gone and qvpm is recorded as installed."""
    assert wait_until(lambda: not (host / "User" / "_qvpm").exists()
                      and installed(host).get("_qvpm", {}).get("version") == version), \
        (host / "User" / "local.repo").read_text()


def listed_ids(listing):
    return sorted(line.split(" | ")[0] for line in listing.splitlines() if " | " in line)


def higher(version):
    numbers = version.split(".")
    return ".".join(numbers[:-1] + [str(int(numbers[-1]) + 1)])


def publish_with_editor(catalogue_file, release_repo, work):
    """The released catalogue plus an editor with an F4 association, republished with
    the test deployment's seed into work/served."""
    parts, editor = work / "parts", work / "editor"
    parts.mkdir(parents=True)
    editor.mkdir()
    for part in release_repo.iterdir():
        if part.name != "repo":
            shutil.copy(part, parts / part.name)
    (editor / "editor.exe").write_bytes(b"an editor")
    qvrepo = [str(NATIVE_QVREPO)]
    sha1 = subprocess.run(qvrepo + ["pack", str(editor), str(parts), "--cipher-key", CIPHER_KEY],
                                 capture_output=True, text=True, check=True).stdout.strip()
    text = catalogue_file.read_text(encoding="utf-8")
    text += f"\n[editor]\nname = Editor\ncategory = Editors\nsha1 = {sha1}\nassoc_f4 = txt\n"
    (work / "main.repo").write_text(text, encoding="utf-8")
    subprocess.run(qvrepo + ["publish", str(work / "main.repo"), str(parts), str(work / "served"),
                                    "--seed", SEED, "--cipher-key", CIPHER_KEY], check=True)
    return work / "served"


def test_the_released_catalogue_installs_the_tools_and_updates_qvpm(first_release, release_folder, server,
                                                                    tmp_path):
    out, _ = first_release
    host = make_host(tmp_path / "Varnix")
    user = host / "User"
    shutil.copy(out / "tree/User/qvpm.exe", user / "qvpm.exe")
    server.root = str(out / "repo")

    # The first update finds "_qvpm" not installed yet: qvpm replaces itself by the same program.
    # Before that it installs the window, "_qvpm-gui", beside itself.
    code, stdout, _ = qvpm(host, "-u", server.url())
    assert code == 0 and "Самообновление..." in stdout, stdout
    version = read_repo(user / "main.repo")["_qvpm"]["version"]
    wait_for_self_update(host, version)
    assert (user / "qvpm.exe").read_bytes() == (out / "tree/User/qvpm.exe").read_bytes()
    gui_version = read_repo(user / "main.repo")["_qvpm-gui"]["version"]
    assert installed(host)["_qvpm-gui"]["version"] == gui_version
    assert (user / "qvpm-gui.exe").read_bytes() == (out / "tree/User/qvpm-gui.exe").read_bytes()

    code, listing, _ = qvpm(host, "-l")
    ids = listed_ids(listing)
    assert code == 0 and ids == ["Keyloom", "Oncue", "RAVLIN", "pickora"], listing

    code, stdout, stderr = qvpm(host, "-i", *ids, "-debug")
    assert code == 0 and all(f"[OK] {pid} установлен" in stdout for pid in ids), stdout + stderr
    # Every released file lies where the release tree has it, byte for byte.
    for name in files_below(out / "tree"):
        assert (host / name).read_bytes() == (out / "tree" / name).read_bytes(), name
    # The plug-in is in the host's list of content plug-ins.
    assert "[ContentPlugins]\n0=%VARNIX_PATH%\\plugins\\wdx\\Oncue\\Oncue.dll\n" in (host / "vxmain.ini").read_text()
    check_deferred_actions_start_the_installed_ravlin(host, stdout, stderr)

    check_pickora_and_ravlin_serve_an_association(host, out, server, tmp_path)

    # A second release publishes qvpm and its window under higher versions; the rest is unchanged.
    # The update replaces the window first, then qvpm itself.
    second = release_folder
    release(second, "--source", server.url(), "--qvpm-version", higher(version), "--gui-version", higher(gui_version))
    server.root = str(second / "repo")
    code, stdout, _ = qvpm(host, "-u")
    assert code == 0 and "Самообновление..." in stdout, stdout
    assert "[OK] _qvpm-gui установлен" in stdout, stdout
    wait_for_self_update(host, higher(version))
    assert (user / "qvpm.exe").read_bytes() == (second / "tree/User/qvpm.exe").read_bytes()
    assert (user / "qvpm-gui.exe").read_bytes() == (second / "tree/User/qvpm-gui.exe").read_bytes()
    assert (user / "qvpm-gui.exe").read_bytes() != (out / "tree/User/qvpm-gui.exe").read_bytes()
    assert installed(host)["_qvpm-gui"]["version"] == higher(gui_version)
    code, usage, _ = qvpm(host)
    assert code == 1 and f"Quenvale \t[ {higher(version)} ]" in usage
    code, stdout, _ = qvpm(host, "-u")
    assert code == 0 and "Доступны обновления для 0 пакетов." in stdout, stdout


def check_deferred_actions_start_the_installed_ravlin(host, stdout, stderr):
    """The installation queued the plug-in reload and the bar reload; qvpm ran RAVLIN
    from User\\soft\\RAVLIN for each. The released RAVLIN is 32-bit: a wine without
    its 32-bit half cannot start it, and qvpm's warning then shows the start it
    attempted; a wine that can runs it, and no start is reported as failed."""
    assert [line.split()[1] for line in stderr.splitlines() if line.startswith("deferred_do ")] == \
        ["VXLoadPlugins", "RenewToolbars"]
    program = qvtest.winpath(host / "User" / "soft" / "RAVLIN" / "RAVLIN.exe").lower()
    attempts = [line for line in stdout.splitlines() if line.startswith("Warning: не удалось запустить ravlin:")]
    assert len(attempts) in (0, 2) and all(f"start {program}:" in line.lower() for line in attempts), stdout


def check_pickora_and_ravlin_serve_an_association(host, out, server, tmp_path):
    """An editor with an F4 association: qvpm finds the released pickora in the user
    folder and registers it there; the bar reload reaches the host through RAVLIN
    (its 64-bit test build in the released RAVLIN's place, with the released
    settings beside it), and the host loads the installed plug-in."""
    server.root = str(publish_with_editor(host / "User" / "main.repo", out / "repo", tmp_path / "editor"))
    shutil.copy(qvtest.exe("RAVLIN"), host / "User/soft/RAVLIN/RAVLIN.exe")
    plugin = host / "plugins/wdx/Oncue/Oncue.dll"
    with qvtest.HostSim(plugin=plugin, varnix_path=host, varnix_ini=host / "vxmain.ini") as hostsim:
        loaded = hostsim.wait_for(lambda r: r["event"] == "plugin_load")
        assert loaded["ok"] and [f["name"] for f in loaded["fields"]] == ["Oncue"], loaded
        assert qvpm(host, "-u")[0] == 0
        code, stdout, _ = qvpm(host, "-i", "editor")
        assert code == 0 and "[OK] editor установлен" in stdout and "Warning" not in stdout, stdout
        hostsim.wait_for(lambda r: r.get("name") == "copydata" and "cm_ReloadBarIcons".encode().hex()
                         in r.get("hex", "").lower())
    editor = r"..\soft\Editors\editor\editor.exe"
    chooser = chooser_file.read(host / "User" / "pickora_conf.bin")
    assert [path for _, path in chooser["programs"]] == [editor]
    assert chooser["types"] == {"txt": (0, [0])}
    shutil.copy(out / "tree/User/soft/RAVLIN/RAVLIN.exe", host / "User/soft/RAVLIN/RAVLIN.exe")
