"""Oncue.dll loaded by the stand-in host: start-up and finalisation sections,
host messages, environment, INI files, registry views, programs ended at unload,
error boxes and the extension library."""
import os
import subprocess
import time

import pytest

import qvtest
from oncue_env import PluginDir

pytestmark = qvtest.windows_only


def wait_key(plugin, key, timeout=30.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        results = plugin.results()
        if key in results:
            return results
        time.sleep(0.1)
    pytest.fail(f"the script did not write {key}: {plugin.results()}")


MAIN_SCRIPT = r"""
#{ a block comment
IniWrite {OUT} R HIDDEN yes
#}
SetEnv ONCUE_E2E start
SetEnv /A ONCUE_E2E -more
SetEnv /A ONCUE_E2E -more
Set /C SUM "2+3*4"
StrPart PART "a,b,c" , 2
If %SUM% = 14 Then
  Set BRANCH if
Else
  Set BRANCH else
EndIf
SendCommand cm_Foo 5
SendCommand 519
CommandExec cm_UnloadPlugins
CommandExec /CD:ST "C:\left dir" C:\right
RegWrite HKLM64\SOFTWARE\OncueE2E View REG_SZ wide
RegWrite HKLM\SOFTWARE\OncueE2E View REG_SZ narrow
RegRead WIDE HKLM64\SOFTWARE\OncueE2E View
RegRead NARROW HKLM\SOFTWARE\OncueE2E View
RegWrite HKCU\Software\OncueE2E Num REG_DWORD 255
RegRead /HEX NUM HKCU\Software\OncueE2E Num
IniWrite {OUT} R ENV %ONCUE_E2E%
IniWrite {OUT} R SUM %SUM%
IniWrite {OUT} R PART %PART%
IniWrite {OUT} R BRANCH %BRANCH%
IniWrite {OUT} R WIDE %WIDE%
IniWrite {OUT} R NARROW %NARROW%
IniWrite {OUT} R NUM %NUM%
IniWrite {OUT} R PID %ONCUE_VXPID%
IniWrite {OUT} R HWND %ONCUE_VXHANDLE%
IniWrite {OUT} R ARCH %ONCUE_OSARCH%/%ONCUE_VXARCH%
IniWrite {OUT} R LANG %ONCUE_VXLANG%
IniWrite {OUT} R ERR %ERROR%
IniWrite {OUT} R ADMIN %ONCUE_ISADMIN%
IniWrite {OUT} R CMDLINE "%ONCUE_VXCMDLINE%"
IniWrite {OUT} R STARTED yes
Pragma OncueFinalizeSection
RegDelete /K HKLM64\SOFTWARE\OncueE2E
RegDelete /K HKLM\SOFTWARE\OncueE2E
RegDelete HKCU\Software\OncueE2E Num
RegDelete /K HKCU\Software\OncueE2E
IniWrite {OUT} R FINAL %BRANCH%
"""


def test_start_up_section_messages_and_finalisation(tmp_path):
    plugin = PluginDir(tmp_path, MAIN_SCRIPT)
    with plugin.host() as host:
        results = wait_key(plugin, "STARTED")
        assert "FINAL" not in results
        load = host.wait_for(lambda r: r["event"] == "plugin_load")
        commands = [(m["wparam"], m["lparam"]) for m in host.messages("command")]
        copies = [(m["tag_text"], m["hex"]) for m in host.messages("copydata")]
        hwnd, pid = host.hwnd, host.pid
    results = plugin.results()
    assert "HIDDEN" not in results
    assert results["ENV"] == "start-more"
    assert (results["SUM"], results["PART"], results["BRANCH"]) == ("14", "b", "if")
    assert (results["WIDE"], results["NARROW"], results["NUM"]) == ("wide", "narrow", "FF")
    assert results["PID"] == str(pid)
    assert int(results["HWND"]) & 0xFFFFFFFF == int(hwnd) & 0xFFFFFFFF
    assert results["ARCH"] == "64/64"
    assert results["LANG"] == "ENG"
    assert results["ERR"] == "0"
    assert results["ADMIN"] in ("0", "1")
    assert "hostsim" in results["CMDLINE"].lower()
    assert results["FINAL"] == "if"  # the finalisation section ran at unload
    assert commands == [(4711, 5), (519, 0)]
    assert [(f["index"], f["type"], f["name"], f["units"]) for f in load["fields"]] == [(0, 1, "Oncue", "")]
    assert load["value_result"] == -1
    assert copies == [("EM", b"cm_UnloadPlugins\0".hex()),
                      ("CD", b"C:\\left dir\rC:\\right\0ST\0\0".hex())]


def test_error_box_is_numbered_and_the_script_goes_on(tmp_path):
    plugin = PluginDir(tmp_path, "NoSuchCommand a b\nIniWrite {OUT} R AFTER yes\n")
    with plugin.host() as host:
        box = qvtest.boxwatch(host.pid, press="OK", timeout=30)
        results = wait_key(plugin, "AFTER")
        hwnd = host.hwnd
    assert box["found"] and box["pressed"]
    assert box["owner"] == hwnd  # owned by the host's main window
    assert box["caption"] == "Oncue plugin error"
    assert "Error in command at line [1]:" in box["text"]
    assert "Unknown command: NoSuchCommand" in box["text"]
    assert results["AFTER"] == "yes"


@pytest.mark.parametrize("pragma, runs", [("", False), ("Pragma OncueLoadInSubprocess", True)])
def test_subprocess_host_runs_the_script_only_with_the_pragma(tmp_path, pragma, runs):
    plugin = PluginDir(tmp_path, pragma + "\nIniWrite {OUT} R RAN yes\n"
                       "Pragma OncueFinalizeSection\nIniWrite {OUT} R FINAL yes\n")
    with plugin.host(args=["/S=1"]) as host:
        host.wait_for(lambda r: r["event"] == "plugin_load")
        if runs:
            wait_key(plugin, "RAN")
        # The finalisation section runs inside the unload when the script was
        # started, so once the unload is logged the outcome is settled.
        host.unload()
        host.wait_for(lambda r: r["event"] == "plugin_unload", timeout=60)
    results = plugin.results()
    assert ("RAN" in results) == runs
    assert ("FINAL" in results) == runs


def test_programs_started_with_t_end_at_unload(tmp_path):
    marker = f"OncueE2E{time.time_ns()}"
    boxwatch = qvtest.winpath(qvtest.exe("boxwatch.exe"))
    plugin = PluginDir(tmp_path, (
        f'ShellExec /T "{boxwatch}" "--exe none.exe --timeout 300000 --title {marker}a"\n'
        f'ShellExec /WAIT:100 "{boxwatch}" "--exe none.exe --timeout 300000 --title {marker}b"\n'
        "IniWrite {OUT} R STARTED yes\n"))

    def running(suffix):
        listing = subprocess.run(["ps", "-ww", "-eo", "args"], capture_output=True, text=True).stdout
        return marker + suffix in listing

    with plugin.host():
        wait_key(plugin, "STARTED")
        assert running("a") and running("b")
    deadline = time.monotonic() + 20
    while running("a") and time.monotonic() < deadline:
        time.sleep(0.2)
    assert not running("a")  # ended at unload
    assert running("b")      # waited for, not registered
    subprocess.run(["pkill", "-f", marker + "b"])


def test_process_tree_ends_at_unload(tmp_path):
    # /TT ends the started host and the program that host started.
    marker = f"OncueTree{time.time_ns()}"
    hostsim = qvtest.winpath(qvtest.exe("hostsim.exe"))
    boxwatch = qvtest.winpath(qvtest.exe("boxwatch.exe"))
    params = (f'--title {marker}h --run '
              f'""{boxwatch} --exe none.exe --timeout 300000 --title {marker}g""')
    plugin = PluginDir(tmp_path, f'ShellExec /TT "{hostsim}" "{params}"\n'
                                 "IniWrite {OUT} R STARTED yes\n")
    with plugin.host() as host:
        wait_key(plugin, "STARTED")
        assert wait_running("hostsim.exe", marker + "h") and wait_running("boxwatch.exe", marker + "g")
        host.unload()
        host.wait_for(lambda r: r["event"] == "plugin_unload", timeout=60)
    assert wait_gone("boxwatch.exe", marker + "g") and wait_gone("hostsim.exe", marker + "h")


def test_close_request_comes_before_the_end(tmp_path):
    # /W posts a close request to the program's windows and waits before ending it.
    marker = f"OncueClose{time.time_ns()}"
    child_log = tmp_path / "child.jsonl"
    hostsim = qvtest.winpath(qvtest.exe("hostsim.exe"))
    plugin = PluginDir(tmp_path, f'ShellExec /T /W:5000 "{hostsim}" '
                                 f'"--title {marker} --log {qvtest.winpath(str(child_log))}"\n'
                                 "IniWrite {OUT} R STARTED yes\n")
    with plugin.host() as host:
        wait_key(plugin, "STARTED")
        assert wait_running("hostsim.exe", marker)
        time.sleep(1)  # the child's window exists
        host.unload()
        host.wait_for(lambda r: r["event"] == "plugin_unload", timeout=60)
    assert wait_gone("hostsim.exe", marker)
    assert '"name":"close"' in child_log.read_text(errors="replace")


def listed(program, marker):
    """A process whose command line begins with `program` (its own name) holds `marker`."""
    listing = subprocess.run(["ps", "-ww", "-eo", "args"], capture_output=True, text=True).stdout
    return any(line.split(" ", 1)[0].endswith(program) and marker in line for line in listing.splitlines())


def wait_running(program, marker, timeout=30.0):
    deadline = time.monotonic() + timeout
    while not listed(program, marker) and time.monotonic() < deadline:
        time.sleep(0.2)
    return listed(program, marker)


def wait_gone(program, marker, timeout=30.0):
    deadline = time.monotonic() + timeout
    while listed(program, marker) and time.monotonic() < deadline:
        time.sleep(0.2)
    return not listed(program, marker)


EXTENSION_SCRIPT = r"""
LoadLibrary ext.dll
ExtUpper UP hello world
ExtStatus
IniWrite {OUT} R STATUS %ERROR%
LoadLibrary ext.dll Probe
IniWrite {OUT} R UP %UP%
IniWrite {OUT} R CONST %EXT_CONST%
IniWrite {OUT} R MACRO %EXT_MACRO%
IniWrite {OUT} R HOSTWND %EXT_HOSTWND%
IniWrite {OUT} R VXHANDLE %ONCUE_VXHANDLE%
IniWrite {OUT} R ARG "%P_ARG%"
IniWrite {OUT} R GET %P_GET%
IniWrite {OUT} R EXPAND %P_EXPAND%
IniWrite {OUT} R RUN %P_RUN%
IniWrite {OUT} R NUMBER %P_NUMBER%
Set /C EXPR "ExtUpper('x')"
IniWrite {OUT} R EXPR "%EXPR%"
LoadLibrary ext.dll Report
IniWrite {OUT} R INITS %EXT_INITS%
IniWrite {OUT} R DONE yes
"""


def test_extension_library_requests_and_record_calls(tmp_path):
    plugin = PluginDir(tmp_path, EXTENSION_SCRIPT, with_extension=True)
    with plugin.host() as host:
        box = qvtest.boxwatch(host.pid, press="OK", timeout=30)
        results = wait_key(plugin, "DONE")
        released = os.path.join(plugin.root, "ext.dll64.released")  # left by the library's FreeLibrary
        assert not os.path.exists(released)  # still loaded while the plug-in runs
    assert os.path.exists(released)  # freed at the plug-in's unload
    assert "Unknown command: FromExtension" in box["text"]
    assert results["STATUS"] == "5"
    assert results["UP"] == "HELLO WORLD"
    assert (results["CONST"], results["MACRO"]) == ("konst", "from-macro")
    assert results["HOSTWND"] == results["VXHANDLE"]
    assert results["ARG"] == '/S|"a b" c|switch'
    assert results["GET"] == "konst|ok"
    assert results["EXPAND"] == "[konst]"
    assert results["RUN"] == "MIXED"
    assert results["NUMBER"] == "4711"
    assert results["EXPR"].strip() == '"X"'  # the quoted parameter, upper-cased
    assert results["INITS"] == "3"  # once per LoadLibrary


def test_unload_during_the_start_up_section_waits_for_its_end(tmp_path):
    # The host frees the plug-in while the start-up section still sleeps: the unload
    # returns at once and the finalisation section follows the last start-up line.
    plugin = PluginDir(tmp_path, "Sleep 3000\nIniWrite {OUT} R INIT yes\n"
                                 "Pragma OncueFinalizeSection\nIniWrite {OUT} R FIN %ONCUE_OSARCH%\n")
    with plugin.host() as host:
        host.wait_for(lambda r: r["event"] == "plugin_load")
        host.unload()
        unload = host.wait_for(lambda r: r["event"] == "plugin_unload")
        assert unload["ok"]
        assert "INIT" not in plugin.results()
        results = wait_key(plugin, "FIN")
    assert results["INIT"] == "yes"
    assert results["FIN"] == "64"


def test_block_unload_pragma_defers_finalisation_to_process_end(tmp_path):
    plugin = PluginDir(tmp_path, "Pragma OncueBlockUnload\nIniWrite {OUT} R INIT yes\n"
                                 "Pragma OncueFinalizeSection\nIniWrite {OUT} R FIN yes\n")
    with plugin.host() as host:
        wait_key(plugin, "INIT")
        host.unload()
        host.wait_for(lambda r: r["event"] == "plugin_unload")
        time.sleep(1.5)
        assert "FIN" not in plugin.results()  # still loaded: pinned by the pragma
    assert plugin.results().get("FIN") == "yes"  # ran when the host process ended


def test_language_section_translates_the_boxes(tmp_path):
    plugin = PluginDir(tmp_path, "Language DEU\nNoSuchCommand\nIniWrite {OUT} R AFTER yes\n")
    with open(tmp_path / "Oncue.lng", "w", encoding="utf-8-sig", newline="\r\n") as handle:
        handle.write("[DEU]\n1=Oncue-Fehler\n21=Unbekannter Befehl: %s\n")
    with plugin.host() as host:
        box = qvtest.boxwatch(host.pid, press="OK", timeout=30)
        wait_key(plugin, "AFTER")
    assert box["caption"] == "Oncue-Fehler"
    assert "Error in command at line [2]:" in box["text"]
    assert "Unbekannter Befehl: NoSuchCommand" in box["text"]


def renamed_font(folder):
    """A TrueType file whose family no font of the system has: a packaged font
    with its names rewritten (same lengths, so the tables keep their layout)."""
    with open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb") as handle:
        data = handle.read()
    for old, new in (("DejaVu Sans", "Qvtst Probe"), ("DejaVuSans", "QvtstProbe")):
        data = data.replace(old.encode(), new.encode())
        data = data.replace(old.encode("utf-16-be"), new.encode("utf-16-be"))
    path = os.path.join(str(folder), "probe.ttf")
    with open(path, "wb") as handle:
        handle.write(data)
    return path


def test_font_is_added_for_the_host_and_removed_at_unload(tmp_path):
    font = renamed_font(tmp_path)
    plugin = PluginDir(tmp_path, f"LoadFont {qvtest.winpath(font)}\nIniWrite {{OUT}} R FONT yes\n")
    with plugin.host() as host:
        wait_key(plugin, "FONT")
        assert host.font_available("Qvtst Probe")
        host.unload()
        host.wait_for(lambda r: r["event"] == "plugin_unload")
        assert not host.font_available("Qvtst Probe")


def test_nested_evaluations_are_reported_not_overflowing_the_thread_stack(tmp_path):
    # A self-referencing Set /C inside 60 brackets: each expansion evaluates the
    # text again. The budget is reported as an evaluator error; the host lives on.
    brackets = 60
    value = "(" * brackets + "Set('~/C','%X%')" + ")" * brackets
    plugin = PluginDir(tmp_path, f'Set X "{value}"\nSet /C Y "%X%"\nIniWrite {{OUT}} R AFTER yes\n')
    with plugin.host() as host:
        box = qvtest.boxwatch(host.pid, press="OK", timeout=30)
        results = wait_key(plugin, "AFTER")
        assert host.pid and not host.stdout_events("exit")  # still running
    assert box["found"] and box["pressed"]
    assert "Incorrect syntax in expression: " in box["text"]
    assert results["AFTER"] == "yes"


def test_finalisation_under_the_loader_lock_does_not_wait_for_ever(tmp_path):
    # The host frees the plug-in during the start-up section, so the finalisation
    # section runs later on the start-up thread under the loader lock. Meanwhile
    # the host ends its process, which waits for that lock; a CommandExec that
    # waited for the host's thread then would never return.
    plugin = PluginDir(tmp_path, "Sleep 1500\nIniWrite {OUT} R INIT yes\n"
                                 "Pragma OncueFinalizeSection\nSleep 2500\nCommandExec cm_Late\n"
                                 "IniWrite {OUT} R FIN yes\n")
    host = plugin.host()
    with host:
        host.wait_for(lambda r: r["event"] == "plugin_load")
        host.unload()
        host.wait_for(lambda r: r["event"] == "plugin_unload")
        wait_key(plugin, "INIT")
        code = host.close(timeout=60)
    assert code == 0
    assert plugin.results().get("FIN") == "yes"
