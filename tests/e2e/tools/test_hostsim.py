# hostsim as the programs see it: its record of what they send, its answers, the
# colour dialog, its version resources, its environment and plug-in loading.
import json

import pytest

from qvtest import HostSim, boxwatch, exe, run, winpath, windows_only

pytestmark = windows_only


def client(host, *args):
    """Runs hostclient against `host`'s window; returns its exit code and JSON."""
    code, out, err = run("hostclient", ["--hwnd", host.hwnd, *args], timeout=60)
    lines = out.decode().split()
    assert lines, err
    return code, json.loads(lines[-1])


EM_UNLOAD = "efbbbf" + b"cm_UnloadPlugins".hex() + "00"


def test_messages_are_recorded_byte_for_byte_with_the_configured_answers():
    rows = [  # client arguments, expected log fields
        (["command", "1234", "-5"], {"name": "command", "msg": 1075, "wparam": 1234, "lparam": -5,
                                     "sent": True, "result": 77}),
        (["command", "7", "0", "post"], {"name": "command", "wparam": 7, "sent": False, "result": 77}),
        (["copydata", "EM", EM_UNLOAD], {"name": "copydata", "msg": 74, "tag": 0x4D45, "tag_text": "EM",
                                         "size": 20, "hex": EM_UNLOAD, "result": 5}),
        (["copydata", "CD", "efbbbf433a5c610d0000"], {"tag": 0x4443, "tag_text": "CD", "size": 10,
                                                       "hex": "efbbbf433a5c610d0000"}),
        (["copydata", "0x1234", ""], {"tag": 0x1234, "tag_text": "", "size": 0, "hex": ""}),
    ]
    with HostSim(answer_command=77, answer_copydata=5) as host:
        last = 0
        for args, expected in rows:
            code, answer = client(host, *args)
            assert code == 0
            if "post" not in args:
                assert answer["result"] == expected.get("result", 5)
            record = host.wait_for(lambda r, after=last: r["event"] == "message" and r["seq"] > after
                                   and r["name"] in ("command", "copydata"))
            last = record["seq"]
            assert {k: record[k] for k in expected} == expected, args


def test_command_519_opens_the_colour_dialog_which_records_keys_and_closes_on_enter():
    with HostSim() as host:
        client(host, "command", "519", "0", "post")
        opened = host.wait_for(lambda r: r["event"] == "dialog_open")
        assert opened["ok"]
        box = boxwatch(host.pid, cls="TDlgCustomColors", timeout=20)
        assert box["found"] and box["hwnd"] == opened["hwnd"] and box["caption"] == "Custom colors"
        code, answer = client(host, "keys", str(opened["hwnd"]), "ab", "enter")
        assert code == 0 and answer["sent"]
        closed = host.wait_for(lambda r: r["event"] == "dialog_close")
        assert closed["reason"] == "enter"
        keys = [r["vk"] for r in host.messages("keydown", window="dialog")]
        chars = "".join(r["char"] for r in host.messages("char", window="dialog"))
        assert keys == [0x41, 0x42, 0x0D] and chars == "ab"


@pytest.mark.parametrize("version, packed", [("8.5.2", 0x08050002), ("8.0.0", 0x08000000)])
def test_each_build_carries_its_product_version(version, packed):
    with HostSim(version=version) as host:
        assert host.version == version
        code, answer = client(host, "version")
        assert code == 0
        assert answer["version"] == version and answer["packed"] == packed
        assert answer["exe"].lower().endswith("hostsim800.exe" if version == "8.0.0" else "hostsim.exe")


def test_host_variables_reach_the_started_program_and_its_exit_code_is_recorded(tmp_path):
    hostsim_folder = winpath(exe("hostsim")).rsplit("\\", 1)[0]
    rows = [  # HostSim options, expected VARNIX_PATH, VARNIX_INI
        ({}, hostsim_folder, hostsim_folder + "\\vxmain.ini"),
        ({"varnix_path": tmp_path, "varnix_ini": tmp_path / "other.ini"},
         winpath(tmp_path), winpath(tmp_path / "other.ini")),
        ({"no_env": True}, None, None),
    ]
    for options, path, ini in rows:
        child = [winpath(exe("hostclient")), "env", "7"]
        host = HostSim(run=child, exit_with_child=True, env={"VARNIX_PATH": "Z:\\stale"}, **options)
        with host:
            assert host.wait_exit() == 7
            printed = [json.loads(line) for line in host.stdout_lines if line.startswith('{"VARNIX')]
            assert printed == [{"VARNIX_PATH": path, "VARNIX_INI": ini}], options
            assert host.records("child_exit")[0]["code"] == 7
            assert host.records("exit")[0]["code"] == 7


def test_content_plugin_is_loaded_queried_and_unloaded():
    plugin = exe("probe_plugin.dll")
    for how in ("stdin", "close"):
        with HostSim(plugin=plugin) as host:
            load = host.wait_for(lambda r: r["event"] == "plugin_load")
            assert load["ok"] and load["has_get_supported_field"] and load["has_get_value"]
            assert load["fields"] == [{"index": 0, "type": 1, "name": "Probe", "units": ""}]
            assert load["value_result"] == -1
            if how == "stdin":
                host.unload()
                host.wait_for(lambda r: r["event"] == "plugin_unload")
            host.close()
            events = [r for r in host.records() if r["event"] in ("plugin_unload", "message", "exit")]
            unload = [i for i, r in enumerate(events) if r["event"] == "plugin_unload"]
            posted = [i for i, r in enumerate(events) if r.get("name") == "user" and r["wparam"] == 0xDE]
            assert len(unload) == 1 and events[unload[0]]["reason"] == how and events[unload[0]]["ok"]
            assert len(posted) == 1 and unload[0] < posted[0] < len(events) - 1  # seen before the exit
