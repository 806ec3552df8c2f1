"""RAVLIN against the stand-in host: the package manager's function texts, window
functions, INI functions, the log file, undo, error and usage boxes."""
import configparser
import json
import re
import shutil
import time
from pathlib import Path

import pytest
import qvtest

pytestmark = qvtest.windows_only

UNLOAD = "delay(100) vem(`cm_UnloadPlugins`) delay(250)"
PLUGINS = "delay(100) vem(`cm_UnloadPlugins`) delay(250) vem(`cm_ConfigSaveSettings`) delay(250)"
BARS = "delay(100) vem(`cm_ReloadBarIcons`) delay(250)"
ASSOC = "vcm(519, 1) eval(send_wait(`{ENTER}`,findwnd(TDlgCustomColors)))"


@pytest.fixture
def ravlin(tmp_path):
    """A private copy of RAVLIN.exe with its core settings, so each test has its own
    RAVLIN.ini."""
    folder = tmp_path / "ravlin"
    folder.mkdir()
    shutil.copy(qvtest.exe("RAVLIN"), folder / "RAVLIN.exe")
    shutil.copy(Path(qvtest.exe("RAVLIN")).parent / "RAVLIN.Core.ini", folder / "RAVLIN.Core.ini")
    return folder


def env_for(tmp_path):
    return {"VARNIX_INI": qvtest.winpath(tmp_path / "vxmain.ini")}


def wine_log_files():
    """RAVLIN.log in the temporary folder of the wine prefix (wine sets TEMP itself)."""
    state = Path(qvtest.WINE[qvtest.WINE.index("--state") + 1])
    return list((state / "prefix" / "drive_c" / "users").glob("*/AppData/Local/Temp/RAVLIN.log")) + \
        list((state / "prefix" / "drive_c" / "users").glob("*/Temp/RAVLIN.log"))


def run(folder, tmp_path, *args):
    return qvtest.run(str(folder / "RAVLIN.exe"), args, env=env_for(tmp_path), timeout=180)[0]


def own_settings(folder):
    path = folder / "RAVLIN.ini"
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    if path.exists():
        parser.read_string(path.read_bytes().decode("utf-16") if path.read_bytes()[:2] == b"\xff\xfe"
                           else path.read_text("latin-1"))
    return parser


def em_block(name, utf8):
    data = (b"\xef\xbb\xbf" if utf8 else b"") + name.encode() + b"\0"
    return data.ljust(len(name) + 5, b"\0")


@pytest.mark.parametrize("version,utf8", [("8.5.2", True), ("8.0.0", False)])
def test_package_manager_command_texts_arrive_as_copy_data(ravlin, tmp_path, version, utf8):
    with qvtest.HostSim(version=version) as host:
        assert run(ravlin, tmp_path, "/ef", UNLOAD, PLUGINS, BARS) == 0
        copies = host.messages("copydata")
    names = ["cm_UnloadPlugins", "cm_UnloadPlugins", "cm_ConfigSaveSettings", "cm_ReloadBarIcons"]
    assert [(c["tag"], c["size"], bytes.fromhex(c["hex"])) for c in copies] == \
        [(0x4D45, len(n) + 5, em_block(n, utf8)) for n in names]
    assert all(c["sent"] for c in copies)
    assert own_settings(ravlin)["Actions"]["Undo"] == ""


def test_renew_assoclink_posts_519_and_send_wait_closes_the_dialog(ravlin, tmp_path):
    with qvtest.HostSim() as host:
        assert run(ravlin, tmp_path, "/ef", ASSOC) == 0
        host.wait_for(lambda r: r["event"] == "dialog_close")
        commands = host.messages("command")
        closes = host.records("dialog_close")
        keys = host.messages("keydown", window="dialog")
    assert [(c["wparam"], c["lparam"], c["sent"]) for c in commands] == [(519, 0, False)]
    assert [c["reason"] for c in closes] == ["enter"]
    assert [k["vk"] for k in keys] == [13]


def test_window_functions_change_the_real_window(ravlin, tmp_path):
    result = tmp_path / "result.ini"
    f = qvtest.winpath(result)
    text = (f"move(10,20,300,200) set_style(#&~$C00000) redraw() "
            f"set_ini(`{f}`,w,host,findwnd(TVARNIX)) set_ini(`{f}`,w,dialog,findwnd(TDlgCustomColors)) "
            f"set_ini(`{f}`,w,caption,style(#&$C00000))")
    with qvtest.HostSim() as host:
        assert run(ravlin, tmp_path, "/ef", text) == 0
        moves = [m for m in host.messages("windowposchanged", window="main")]
        styles = host.messages("stylechanged", window="main")
        hwnd = host.hwnd
    assert any((m["x"], m["y"], m["cx"], m["cy"]) == (10, 20, 300, 200) for m in moves)
    assert any(s["which"] == "style" and s["new"] & 0xC00000 == 0 and s["old"] & 0xC00000 for s in styles)
    values = result.read_text("latin-1")
    assert f"host={hwnd}" in values
    assert "dialog=0" in values and "caption=0" in values


def test_ini_functions_log_and_undo_replayed_as_an_action(ravlin, tmp_path):
    data = tmp_path / "data.ini"
    f = qvtest.winpath(data)
    for old in wine_log_files():
        old.unlink()
    (ravlin / "RAVLIN.ini").write_text(
        "[Items]\n"
        f"SwitchOn=set_ini(`{f}`,s,k,`on`)set_ini(`{f}`,s,n,#+1),ini(`{f}`,s,k),`SwitchOff`\n"
        f"SwitchOff=set_ini(`{f}`,s,k)set_ini(`{f}`,s,n,#-1)\n", "latin-1")
    assert run(ravlin, tmp_path, "/l", "/ei", "SwitchOn") == 0
    assert "k=on" in data.read_text("latin-1") and "n=1" in data.read_text("latin-1")
    assert own_settings(ravlin)["Actions"]["Undo"] == "SwitchOff"
    assert run(ravlin, tmp_path, "/u-", "Undo") == 0
    assert "k=" not in data.read_text("latin-1") and "n=0" in data.read_text("latin-1")

    logs = wine_log_files()
    assert len(logs) == 1
    log = logs[0].read_bytes()
    assert log[:2] == b"\xff\xfe" and log[2:4] != b"\xff\xfe"
    lines = log[2:].decode("utf-16-le").split("\n")
    assert lines[-1] == ""
    prefix = r"\d\d:\d\d:\d\d [ \d]{5}\d\t"
    assert re.fullmatch(prefix, lines[0])
    assert re.fullmatch(prefix + r"\tini\(\x0b" + re.escape(f) + r"\x0b,s,k\) -> 1", lines[1])
    assert re.fullmatch(prefix + r"I\tSwitchOn\(\) -> 1", lines[-2])


def test_error_box_ok_ends_with_code_1_without_saving_undo(ravlin, tmp_path):
    code, _, _, box = qvtest.run_answering(str(ravlin / "RAVLIN.exe"), ["/ef", "varset(1,1),,`U`", "/ea", "Missing"],
                                           press="OK", env=env_for(tmp_path))
    assert code == 1
    assert box["caption"] == "RAVLIN"
    assert box["text"] == "Error:\nUnavailable key\n\nActions:\nMissing\n\nTerminate process?"
    assert sorted(b.replace("&", "") for b in box["buttons"]) == ["Cancel", "OK"]
    assert not own_settings(ravlin).has_section("Actions")


def test_error_box_cancel_goes_on(ravlin, tmp_path):
    code, _, _, box = qvtest.run_answering(str(ravlin / "RAVLIN.exe"), ["/ef", "varset(1,1),,`U`", "/ea", "Missing"],
                                           press="Cancel", env=env_for(tmp_path))
    assert code == 0 and box["found"]
    assert own_settings(ravlin)["Actions"]["Undo"] == "U"


def test_usage_box(ravlin, tmp_path):
    code, _, _, box = qvtest.run_answering(str(ravlin / "RAVLIN.exe"), [], press="OK", env=env_for(tmp_path))
    assert code == 1
    assert box["caption"] == "RAVLIN"
    assert box["text"].startswith("Syntax:\nRAVLIN[.exe] [<params>]")
    assert box["text"].endswith("Undo feature requires write access for configuration file.")


def test_empty_token_ends_the_line_but_not_the_run(ravlin, tmp_path):
    code, _, _, box = qvtest.run_answering(str(ravlin / "RAVLIN.exe"), ["", "Missing"], press="OK",
                                           box_timeout=10, env=env_for(tmp_path))
    assert not box["found"]  # neither the usage box nor an error for the action after ""
    assert code == 0
    assert own_settings(ravlin)["Actions"]["Undo"] == ""  # the end of the run still happened


def test_deep_macro_recursion_fits_the_program_stack(ravlin, tmp_path):
    # 128 macro levels (the recursion limit), each nested as deep as one level may.
    nest = 195
    deep = "test(" * nest + "deep" + ")" * nest
    (ravlin / "RAVLIN.ini").write_text(f"[Macros]\nf=if(#1<=1,1,1+f(#1-1))\ndeep={deep}\n")
    out = tmp_path / "out.ini"
    text = f"set_ini(`{qvtest.winpath(out)}`,r,f,f(120)) eval(deep) set_ini(`{qvtest.winpath(out)}`,r,after,1)"
    assert run(ravlin, tmp_path, "/w-", "/ef", text) == 0
    parser = configparser.ConfigParser()
    parser.read_string(out.read_bytes().decode("utf-16") if out.read_bytes()[:2] == b"\xff\xfe"
                       else out.read_text("latin-1"))
    assert (parser["r"]["f"], parser["r"]["after"]) == ("120", "1")


def test_message_families(ravlin, tmp_path):
    text = "vcd(`C:\\a`,`D:\\b`,`s`) vcd(`C:\\a`,,) vcm(100) vcm(101,1) msg($401,5,6) vem(`cm_ReloadBarIcons`,1)"
    with qvtest.HostSim() as host:
        assert run(ravlin, tmp_path, "/ef", text) == 0
        copies = host.messages("copydata")
        commands = host.messages("command")
        users = [m for m in host.messages(window="main") if m["msg"] == 0x401]
    # what follows the flags up to the declared size is spare
    changes = [(c["tag"], c["size"], bytes.fromhex(c["hex"])) for c in copies[:2]]
    assert changes[0][:2] == (0x4443, 26) and changes[0][2][:18] == b"\xef\xbb\xbfC:\\a\r\xef\xbb\xbfD:\\b\0S\0"
    assert changes[1][:2] == (0x4443, 22) and changes[1][2][:10] == b"\xef\xbb\xbfC:\\a\r\0\0"
    assert (copies[2]["tag"], bytes.fromhex(copies[2]["hex"])) == (0x4D45, em_block("cm_ReloadBarIcons", True))
    assert [(c["wparam"], c["sent"]) for c in commands] == [(100, True), (101, False)]
    assert [(u["wparam"], u["lparam"], u["sent"]) for u in users] == [(5, 6, True)]


def test_send_keys_with_modifiers_reach_the_dialog(ravlin, tmp_path):
    text = "vcm(519) send(`a+b^(cd){F2}`,findwnd(TDlgCustomColors)) send(`{ENTER}`,findwnd(TDlgCustomColors))"
    with qvtest.HostSim() as host:
        assert run(ravlin, tmp_path, "/ef", text) == 0
        host.wait_for(lambda r: r["event"] == "dialog_close")
        keys = [(m["name"], m["vk"]) for m in host.messages(window="dialog") if m["name"] in ("keydown", "keyup")]
    assert keys == [("keydown", 65), ("keyup", 65),
                    ("keydown", 16), ("keydown", 66), ("keyup", 66), ("keyup", 16),
                    ("keydown", 17), ("keydown", 67), ("keyup", 67), ("keydown", 68), ("keyup", 68), ("keyup", 17),
                    ("keydown", 113), ("keyup", 113), ("keydown", 13)]


def test_full_screen_layout_and_its_undo(ravlin, tmp_path):
    with qvtest.HostSim() as host:
        assert run(ravlin, tmp_path, "FullScreen") == 0
        assert own_settings(ravlin)["Actions"]["Undo"] == "FullScreenOff"
        full = host.messages("windowposchanged", window="main")[-1]
        assert (full["x"], full["y"], full["cx"], full["cy"]) == (0, 0, 1280, 1024)
        assert run(ravlin, tmp_path, "Undo") == 0
        assert own_settings(ravlin)["Actions"]["Undo"] == "FullScreenOn"
        back = host.messages("windowposchanged", window="main")[-1]
        styles = host.messages("stylechanged", window="main")
    assert (back["x"], back["y"], back["cx"], back["cy"]) == (160, 128, 960, 768)
    assert styles[-1]["which"] == "style" and styles[-1]["new"] & 0xC40000 == 0xC40000


def window_state(hwnd):
    """The host window's show state as another process sees it (hostclient state)."""
    code, out, err = qvtest.run(qvtest.exe("hostclient"), ["--hwnd", hwnd, "state"], timeout=60)
    assert code == 0, err
    return json.loads(out.decode().split()[-1])


def test_show_minimises_restores_hides_and_shows_the_host_window(ravlin, tmp_path):
    result = tmp_path / "result.ini"
    f = qvtest.winpath(result)
    steps = [("minimise", 6), ("restore", 9), ("hide", 0), ("hidden", 0)]
    text = " ".join(f"set_ini(`{f}`,w,{name},show({command}))" for name, command in steps)
    with qvtest.HostSim() as host:
        assert run(ravlin, tmp_path, "/ef", text) == 0
        hidden = window_state(host.hwnd)
        sizes = [m["wparam"] for m in host.messages("size", window="main")]
        shown = [m["wparam"] for m in host.messages("showwindow", window="main")]
        assert run(ravlin, tmp_path, "/ef", f"set_ini(`{f}`,w,again,show(5))") == 0
        again = window_state(host.hwnd)
    values = dict(re.findall(r"^(\w+)=(.*?)\s*$", result.read_text("latin-1"), re.M))
    # non-zero while the window was visible before the call; a minimised window still is
    assert [values[name] != "0" for name, _ in steps] == [True, True, True, False]
    assert values["again"] == "0"
    assert 1 in sizes and sizes[-1] == 0  # SIZE_MINIMIZED, then SIZE_RESTORED
    assert shown[-1:] == [0]
    assert (hidden["visible"], hidden["iconic"]) == (False, False)
    assert (again["visible"], again["iconic"]) == (True, False)


def test_findwnd_skips_windows_of_other_processes(ravlin, tmp_path):
    result = tmp_path / "result.ini"
    f = qvtest.winpath(result)
    text = (f"set_ini(`{f}`,w,before,findwnd(TDlgCustomColors)) vcm(519) "
            f"set_ini(`{f}`,w,after,findwnd(TDlgCustomColors)) send(`{{ENTER}}`,findwnd(TDlgCustomColors))")
    with qvtest.HostSim() as host:
        # a topmost window of the same class in another process, ahead in the z-order
        other = qvtest.start(qvtest.exe("hostclient"), ["window", "TDlgCustomColors", "Other colours", "60"])
        while not qvtest.read_output(other)[0].strip():
            assert other.poll() is None, qvtest.read_output(other)
            time.sleep(0.1)
        foreign = json.loads(qvtest.read_output(other)[0].decode().split()[-1])
        assert foreign["pid"] != host.pid
        assert run(ravlin, tmp_path, "/ef", text) == 0
        host.wait_for(lambda r: r["event"] == "dialog_close")
        dialog = host.records("dialog_open")[-1]["hwnd"]
    assert dialog != foreign["hwnd"]
    values = result.read_text("latin-1")
    assert "before=0" in values
    assert f"after={dialog}" in values


def test_layout_actions_change_the_real_window_and_record_their_undo(ravlin, tmp_path):
    # SetWindowPos changes the topmost bit without WM_STYLECHANGED, so the window is asked
    rows = [("OnTop", "OnTopOff", 8, False), ("OnTop", "OnTopOn", 0, False),
            ("Maximize", "Restore", 0, True), ("Restore", "Maximize", 0, False)]
    with qvtest.HostSim() as host:
        assert window_state(host.hwnd)["exstyle"] & 8 == 0
        for action, undo, topmost, zoomed in rows:
            assert run(ravlin, tmp_path, action) == 0
            state = window_state(host.hwnd)
            assert (own_settings(ravlin)["Actions"]["Undo"], state["exstyle"] & 8, state["zoomed"]) == \
                (undo, topmost, zoomed), action
