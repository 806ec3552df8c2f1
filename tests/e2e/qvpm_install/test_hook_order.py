"""The order in which a package's hooks and the host actions happen over its
installation, its update by the repository update and its removal. Each hook
announces itself to the host (natively: to a log that the recording RAVLIN
shares); the host actions arrive through RAVLIN. A plug-in part makes the host
unload its plug-ins at once before it changes."""
import os
import re
import shutil

import pytest

import qvtest
from catalog import qvpm
from programs import recording_ravlin

HOOKS = ("exec_after_install", "exec_on_register", "exec_after_install_end", "exec_on_unregister",
         "exec_before_update", "exec_before_remove")


def names_in(text):
    """The host command names and numbers a RAVLIN function text sends."""
    return [name or number for name, number in re.findall(r"vem\(`(\w+)`\)|vcm\((\d+)", text)]


class NativeHost:
    """Hooks append their name to a log in which the recording RAVLIN writes too."""

    def __init__(self, tree, tmp_path):
        self.log = tmp_path / "order.log"
        recording_ravlin(tree, self.log)
        self.hook_lines = {key: f'sh -c "echo {key[5:]} >> {self.log}"' for key in HOOKS}

    def events(self):
        lines = self.log.read_text().splitlines() if self.log.exists() else []
        self.log.unlink(missing_ok=True)
        return [n for line in lines for n in (names_in(line) if line.startswith("RAVLIN.exe ") else [line])]


class WineHost:
    """hostsim with the real RAVLIN: hooks send their name as a host command through it."""

    def __init__(self, tree, tmp_path):
        ravlin = tree / "user" / "soft" / "RAVLIN"
        ravlin.mkdir(parents=True)
        for name in ("RAVLIN.exe", "RAVLIN.Core.ini"):
            shutil.copy(os.path.join(os.path.dirname(qvtest.exe("RAVLIN")), name), ravlin / name)
        self.host = qvtest.HostSim(varnix_path=tree, varnix_ini=tree / "vxmain.ini").start()
        self.seen = 0
        self.hook_lines = {key: f"..\\..\\..\\user\\soft\\RAVLIN\\RAVLIN.exe /ef vem(`{key[5:]}`)" for key in HOOKS}

    def events(self):
        found = []
        for record in self.host.messages()[self.seen:]:
            if record["name"] == "copydata" and record.get("tag_text") == "EM":
                found.append(bytes.fromhex(record["hex"]).lstrip(b"\xef\xbb\xbf").rstrip(b"\0").decode())
            elif record["name"] == "command":
                found.append(str(record["wparam"]))
        self.seen = len(self.host.messages())
        return found


@pytest.fixture
def host(tmp_path, site):
    _, _, tree = site
    watcher = WineHost(tree, tmp_path) if qvtest.IS_WINDOWS else NativeHost(tree, tmp_path)
    yield watcher
    if qvtest.IS_WINDOWS:
        watcher.host.close()


def test_hooks_and_host_actions_over_install_update_and_removal(site, host):
    cat, server, tree = site
    cat.sections["ed"] = {"name": "Editor", "category": "tools", **host.hook_lines}
    cat.sections["ed.view"] = {"type": "wdx", "path": "view", "detect": 'EXT="TXT"'}
    cat.parts = {"ed": {"ed.exe": "v1"}, "ed.view": {"view.wdx64": "v1"}}
    cat.publish()
    assert qvpm(tree, "-u", server.url())[0] == 0
    host.events()

    code, out, err = qvpm(tree, "-i", "ed")
    assert code == 0, out + err
    assert host.events() == ["after_install", "on_register", "after_install_end",
                             "cm_UnloadPlugins", "cm_ConfigSaveSettings", "cm_ReloadBarIcons"]

    cat.parts = {"ed": {"ed.exe": "v2"}, "ed.view": {"view.wdx64": "v2"}}
    cat.publish()
    code, out, err = qvpm(tree, "-u", "all")
    assert code == 0 and "[OK] ed установлен" in out, out + err
    # The plug-in part first (unloaded at once, not registered again), then the package itself.
    assert host.events() == ["cm_UnloadPlugins", "on_unregister", "before_update", "after_install", "on_register",
                             "after_install_end", "cm_ReloadBarIcons"]

    code, out, err = qvpm(tree, "-r", "ed")
    assert code == 0 and "[OK] ed удалён" in out, out + err
    assert host.events() == ["cm_UnloadPlugins", "on_unregister", "before_remove", "cm_ReloadBarIcons"]
