"""Shared helpers of the end-to-end tests: running the built programs (through wine
for the Windows build), the stand-in host `hostsim`, and `boxwatch` to read and
answer message boxes. Standard library only (pytest is imported for the markers).

Environment (set by qv_add_e2e): QV_BIN_DIR, QV_TEST_BIN_DIR, QV_WINE, QV_PLATFORM
("windows" or "native"), QV_SOURCE_DIR, QV_BUILD_DIR.

hostsim's log: one JSON object per line, each with "seq" (1, 2, ...), "t"
(milliseconds since hostsim started) and "event":
  "start"          pid, hwnd, version, exe, varnix_path, varnix_ini, host_args
  "message"        window ("main"|"dialog"), msg, name, wparam (unsigned), lparam
                   (signed), sent (true: sent from another thread and waited for);
                   command/copydata add "result" (hostsim's reply); copydata adds tag,
                   tag_text ("EM"), size, hex; windowposchanged x, y, cx, cy, flags;
                   stylechanged which ("style"|"exstyle"), old, new; move x, y;
                   size cx, cy; key messages vk; char/syschar char; registered
                   messages registered (the name)
                   names: command (1075), copydata, keydown, keyup, char, syskeydown,
                   syskeyup, syschar, move, size, windowposchanged, stylechanged,
                   showwindow, close, syscommand, settext, null, user (WM_USER..),
                   app (WM_APP..), registered (0xC000..)
  "dialog_open"    ok, hwnd          "dialog_close"  reason ("enter"|"close")
  "plugin_load"    path, ok, error, has_get_supported_field, has_get_value,
                   fields [{index, type, name, units}], value_result
  "plugin_unload"  path, reason ("close"|"timer"|"stdin"|"exit"|...), ok
  "child_start"    command, ok, pid | error       "child_exit"  code
  "fonts"          family, found (answer to the stdin line "fonts FAMILY")
  "closing"        reason            "exit"  code
"""

import json
import os
import shlex
import subprocess
import sys
import tempfile
import threading
import time

import pytest

# ---------------------------------------------------------------- environment

PLATFORM = os.environ.get("QV_PLATFORM", "native")
IS_WINDOWS = PLATFORM == "windows"
BIN_DIR = os.environ.get("QV_BIN_DIR", "")
TEST_BIN_DIR = os.environ.get("QV_TEST_BIN_DIR", "")
SOURCE_DIR = os.environ.get("QV_SOURCE_DIR", os.getcwd())
BUILD_DIR = os.environ.get("QV_BUILD_DIR", "")
WINE = shlex.split(os.environ.get("QV_WINE", ""))

windows_only = pytest.mark.skipif(not IS_WINDOWS, reason="Windows build only")
native_only = pytest.mark.skipif(IS_WINDOWS, reason="native build only")


def exe(name):
    """Path of a built program: QV_BIN_DIR first, then QV_TEST_BIN_DIR (helper
    programs of the tests). ".exe" is added on Windows unless the name has an
    extension (".dll" for example)."""
    if IS_WINDOWS and not os.path.splitext(name)[1]:
        name += ".exe"
    for folder in (BIN_DIR, TEST_BIN_DIR):
        path = os.path.join(folder, name)
        if folder and os.path.exists(path):
            return path
    return os.path.join(BIN_DIR, name)


def command(prog, args=()):
    """The argv that runs `prog` (a name for exe() or a path) with `args`; Windows
    programs run through wine."""
    path = prog if os.path.sep in prog else exe(prog)
    prefix = WINE if IS_WINDOWS and path.lower().endswith(".exe") else []
    return prefix + [path] + [str(a) for a in args]


def winpath(path):
    """A Linux absolute path in the form Windows programs under wine see it
    (Z:\\...); a path that already has a drive letter is returned unchanged."""
    path = str(path)
    if len(path) >= 2 and path[1] == ":":
        return path
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def unixpath(path):
    """The reverse of winpath() for paths on drive Z:."""
    path = str(path)
    if path[:2].upper() == "Z:":
        return path[2:].replace("\\", "/")
    return path


# ---------------------------------------------------------------- processes

_started = []  # every process these helpers started and have not reaped yet


def _environment(env):
    merged = dict(os.environ)
    for key, value in (env or {}).items():
        if value is None:
            merged.pop(key, None)
        else:
            merged[key] = str(value)
    return merged


def start(prog, args=(), env=None, cwd=None, stdin=subprocess.DEVNULL, merged=False):
    """Starts a program in the background. `env` adds variables to this process's
    environment (None as a value removes one). Its stdout and stderr go to temporary
    files, not pipes: a wineserver started by a wine program keeps inherited pipes
    open, so waiting for their end could last forever. proc.out_path and
    proc.err_path name the files; stop() reaps the process and reads them.
    `merged` puts both streams into the stdout file, in the order written."""
    out = tempfile.NamedTemporaryFile(prefix="qvtest-out-", delete=False)
    err = tempfile.NamedTemporaryFile(prefix="qvtest-err-", delete=False)
    with out, err:
        proc = subprocess.Popen(command(prog, args), stdin=stdin, stdout=out,
                                stderr=subprocess.STDOUT if merged else err,
                                env=_environment(env), cwd=cwd)
    proc.out_path, proc.err_path = out.name, err.name
    _started.append(proc)
    return proc


def read_output(proc):
    """(stdout bytes, stderr bytes) written so far by a process from start()."""
    result = []
    for path in (proc.out_path, proc.err_path):
        try:
            with open(path, "rb") as handle:
                result.append(handle.read())
        except FileNotFoundError:
            result.append(b"")
    return tuple(result)


def _reap(proc, timeout):
    """Waits for the process; kills it when it outlives `timeout`. True when it
    ended by itself."""
    ended = True
    try:
        proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        ended = False
        proc.kill()
        proc.wait()
    if proc in _started:
        _started.remove(proc)
    return ended


def stop(proc, timeout=20):
    """Waits for a process started by start(); kills it when it does not end in
    time. Returns (code, stdout bytes, stderr bytes) and removes its output files."""
    _reap(proc, timeout)
    out, err = read_output(proc)
    for path in (proc.out_path, proc.err_path):
        if os.path.exists(path):
            os.remove(path)
    return proc.returncode, out, err


def run(prog, args=(), timeout=120, input=None, env=None, cwd=None, merged=False):
    """Runs a program to its end: (exit code, stdout bytes, stderr bytes). `input`
    (bytes) is its standard input. A program still running at `timeout` is killed
    and the test fails. `merged`: both streams in stdout, stderr empty."""
    proc = start(prog, args, env=env, cwd=cwd,
                 stdin=subprocess.PIPE if input is not None else subprocess.DEVNULL, merged=merged)
    if input is not None:
        def feed():
            try:
                proc.stdin.write(input)
                proc.stdin.close()
            except OSError:
                pass
        threading.Thread(target=feed, daemon=True).start()
    ended = _reap(proc, timeout)
    code, out, err = stop(proc, 0)
    if not ended:
        pytest.fail(f"{prog} {list(args)} did not end within {timeout} s; stdout {out[-2000:]!r}")
    return code, out, err


def run_setup(prog, args=(), timeout=120, cwd=None):
    """run() for a test's idempotent set-up (publishing a catalogue, say). Under
    wine a program started while the machine is loaded has been seen, rarely,
    to end with exit code 1 having printed nothing at all, which none of our
    programs does when it fails; such a run is made once more, and says so."""
    code, out, err = run(prog, args, timeout=timeout, cwd=cwd)
    if IS_WINDOWS and code == 1 and not out and not err:
        sys.stderr.write(f"qvtest: {prog} ended with 1 and printed nothing; run again\n")
        code, out, err = run(prog, args, timeout=timeout, cwd=cwd)
    return code, out, err


def cleanup():
    """Kills what these helpers started and is still running (called by conftest
    after every test)."""
    while _started:
        proc = _started.pop()
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        stop(proc, 0)


def _wine_state():
    return WINE[WINE.index("--state") + 1] if "--state" in WINE else None


def _users_folder():
    return os.path.join(_wine_state(), "pytest-users")


def wine_session_begin():
    """Joins the wine session of QV_WINE's state folder, starting it when none runs
    (scripts/test starts one for the whole run; this serves a single ctest or pytest
    run). Several pytest processes may share one session: each registers itself,
    and the last to leave stops a session that a test run started."""
    if not IS_WINDOWS or not WINE or _wine_state() is None:
        return
    os.makedirs(_users_folder(), exist_ok=True)
    open(os.path.join(_users_folder(), str(os.getpid())), "w").close()
    if subprocess.run(WINE + ["--env"], stdout=subprocess.DEVNULL).returncode != 0:
        subprocess.run(WINE + ["--start"], check=True)
        open(os.path.join(_wine_state(), "pytest-started"), "w").close()


def _alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except (OSError, ValueError):
        return False


def wine_session_end():
    if not IS_WINDOWS or not WINE or _wine_state() is None:
        return
    users = _users_folder()
    mine = os.path.join(users, str(os.getpid()))
    if os.path.exists(mine):
        os.remove(mine)
    others = [name for name in os.listdir(users) if name.isdigit() and _alive(int(name))]
    marker = os.path.join(_wine_state(), "pytest-started")
    if not others and os.path.exists(marker):
        os.remove(marker)
        subprocess.run(WINE + ["--stop"], check=False)


# ---------------------------------------------------------------- boxwatch

def boxwatch(target, press=None, press_id=None, timeout=20.0, cls=None, title=None,
             set_texts=None):
    """Waits for a message box or dialog of a process and returns boxwatch's JSON
    as a dict, with "exit_code" added (0 found, 1 nothing within timeout, 3 no such
    control). `target`: a Windows process id (int, e.g. HostSim.pid) or an
    executable's file name ("qvpm.exe"). `press`: a button label ("OK", "&Yes":
    '&' and case ignored); `press_id`: a control id; neither: only read. `cls`:
    window class (default "#32770", "*" any); `title`: part of the caption;
    `set_texts`: {control id: text} written before pressing.
    Fields: found, pid, hwnd, owner (the owner window's handle, 0 for none), class, caption, text (the visible static texts joined
    by line feeds), texts, buttons (visible push-button labels), controls [{id,
    class, text, visible, enabled}], pressed, pressed_id, closed, error."""
    args = ["--pid", target] if isinstance(target, int) else ["--exe", target]
    args += ["--timeout", int(timeout * 1000)]
    if cls:
        args += ["--class", cls]
    if title:
        args += ["--title", title]
    for control_id, text in (set_texts or {}).items():
        args += ["--set", f"{control_id}={text}"]
    if press is not None:
        args += ["--press", press]
    if press_id is not None:
        args += ["--press-id", press_id]
    code, out, err = run("boxwatch", args, timeout=timeout * 2 + 30)
    lines = [line for line in out.decode("utf-8", "replace").splitlines() if line.strip()]
    if not lines:
        pytest.fail(f"boxwatch printed nothing (exit {code}): {err!r}")
    result = json.loads(lines[-1])
    result["exit_code"] = code
    return result


def release_modifiers():
    """Releases what the wine session's keyboard still holds down. A chord typed on
    the display (Alt+F4) that closes the window under the pointer loses its key
    releases with the window, and the session then keeps Alt down for every key
    sent later; callers that type chords, and every host started, run this."""
    if IS_WINDOWS:
        code, out, err = run("keyreset", timeout=60)
        assert code == 0, err


def run_answering(prog, args=(), press="OK", timeout=120, box_timeout=30.0, env=None,
                  cwd=None, box_target=None, **box_options):
    """Runs a program that shows a box, answers the box with boxwatch while the
    program runs, and returns (exit code, stdout, stderr, box dict). The box is
    looked up by the program's file name unless `box_target` (pid or name) is given."""
    proc = start(prog, args, env=env, cwd=cwd)
    target = box_target or os.path.basename(command(prog)[-1])
    box = boxwatch(target, press=press, timeout=box_timeout, **box_options)
    code, out, err = stop(proc, timeout=timeout)
    return code, out, err, box


# ---------------------------------------------------------------- hostsim

def _json_records(lines, event=None):
    """The JSON objects among text lines (others, such as a line still being
    written, are skipped), those of `event` only when it is given."""
    found = []
    for line in lines:
        try:
            record = json.loads(line)
        except ValueError:
            continue
        if isinstance(record, dict) and (event is None or record.get("event") == event):
            found.append(record)
    return found


class HostSim:
    """The stand-in host as a context manager:

        with HostSim(plugin=exe("Oncue.dll")) as host:
            host.wait_for(lambda r: r["event"] == "plugin_load")
        # closed cleanly here (plug-in freed, process ended)

    Options: version "8.5.2" (hostsim.exe) or "8.0.0" (hostsim800.exe); plugin (a
    DLL path, Linux or Windows form); run (a command line started once the window
    exists; a list is joined with Windows quoting) and exit_with_child; env (extra
    variables for hostsim and what it starts); answer_command, answer_copydata,
    reply_delay_ms; varnix_path, varnix_ini (Linux or Windows paths; defaults:
    hostsim's folder and its vxmain.ini), no_env; unload_after_ms; title; args
    (extra host arguments such as "/S=1"); cwd.
    Attributes once started: pid (Windows process id), hwnd, version, log (path)."""

    def __init__(self, version="8.5.2", plugin=None, run=None, exit_with_child=False,
                 env=None, answer_command=None, answer_copydata=None, reply_delay_ms=None,
                 varnix_path=None, varnix_ini=None, no_env=False, unload_after_ms=None,
                 title=None, args=(), cwd=None, ready_timeout=60.0):
        self._dir = tempfile.TemporaryDirectory(prefix="hostsim-")
        self.log = os.path.join(self._dir.name, "host.jsonl")
        self.version = version
        self.pid = self.hwnd = None
        self._final_stdout = []
        self._ready_timeout = ready_timeout
        self._env, self._cwd = env, cwd
        self._args = self._build_args(plugin, run, exit_with_child, answer_command,
                                      answer_copydata, reply_delay_ms, varnix_path,
                                      varnix_ini, no_env, unload_after_ms, title, args)
        self._proc = None
        self.exit_code = None

    @staticmethod
    def _build_args(plugin, run, exit_with_child, answer_command, answer_copydata,
                    reply_delay_ms, varnix_path, varnix_ini, no_env, unload_after_ms,
                    title, extra):
        args = ["--stdin-control"]
        valued = [("--plugin", plugin and winpath(plugin)),
                  ("--run", run if run is None or isinstance(run, str) else
                   subprocess.list2cmdline([str(a) for a in run])),
                  ("--answer-command", answer_command), ("--answer-copydata", answer_copydata),
                  ("--reply-delay-ms", reply_delay_ms),
                  ("--varnix-path", varnix_path and winpath(varnix_path)),
                  ("--varnix-ini", varnix_ini and winpath(varnix_ini)),
                  ("--unload-after-ms", unload_after_ms), ("--title", title)]
        for name, value in valued:
            if value is not None:
                args += [name, str(value)]
        if exit_with_child:
            args.append("--exit-with-child")
        if no_env:
            args.append("--no-env")
        return args + [str(a) for a in extra]

    def start(self):
        release_modifiers()
        name = "hostsim800" if self.version == "8.0.0" else "hostsim"
        self._proc = start(name, ["--log", winpath(self.log)] + self._args, env=self._env,
                           cwd=self._cwd, stdin=subprocess.PIPE)
        ready = self._wait_stdout("ready", self._ready_timeout)
        if ready is None:
            self.close()
            pytest.fail(f"hostsim did not start: {self.stdout_lines}")
        self.pid, self.hwnd, self.version = ready["pid"], ready["hwnd"], ready["version"]
        return self

    @property
    def stdout_lines(self):
        """hostsim's standard output so far (its own JSON lines and what the program
        of `run` printed), as text lines."""
        if self._proc is None:
            return self._final_stdout
        out, _ = read_output(self._proc)
        return out.decode("utf-8", "replace").splitlines()

    def stdout_events(self, event=None):
        """hostsim's own JSON lines on stdout ("ready", "child_exit", "exit")."""
        return _json_records((line for line in list(self.stdout_lines) if line.startswith('{"event":')), event)

    def _wait_stdout(self, event, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.stdout_events(event)
            if found:
                return found[0]
            if self._proc.poll() is not None and not self.stdout_events(event):
                time.sleep(0.2)  # let the reader take the last lines
                found = self.stdout_events(event)
                return found[0] if found else None
            time.sleep(0.05)
        return None

    def records(self, event=None):
        """The log's records so far (a line being written is skipped)."""
        try:
            with open(self.log, "rb") as handle:
                lines = handle.read().decode("utf-8", "replace").splitlines()
        except FileNotFoundError:
            return []
        return _json_records(lines, event)

    def messages(self, name=None, window=None):
        """The "message" records, optionally of one name ("command", "copydata",
        "keydown", ...) or window ("main", "dialog")."""
        return [r for r in self.records("message")
                if (name is None or r["name"] == name) and (window is None or r["window"] == window)]

    def wait_for(self, predicate, timeout=30.0):
        """The first record for which predicate(record) is true, waiting up to
        `timeout` seconds; the test fails (showing the log) when none comes."""
        deadline = time.monotonic() + timeout
        while True:
            for record in self.records():
                if predicate(record):
                    return record
            if time.monotonic() >= deadline:
                pytest.fail("hostsim: expected record did not come; log:\n" +
                            "\n".join(json.dumps(r) for r in self.records()[-40:]))
            time.sleep(0.05)

    def wait_exit(self, timeout=60.0):
        """Waits for hostsim to end by itself (exit_with_child, unload timers);
        returns its exit code."""
        return self._reap(timeout)

    def _reap(self, timeout):
        if self._proc is None:
            return self.exit_code
        _reap(self._proc, timeout)
        self._final_stdout = self.stdout_lines
        self.exit_code = self._proc.returncode
        return self.exit_code

    def unload(self):
        """Asks hostsim to free the plug-in now."""
        self._send("unload")

    def font_available(self, family, timeout=30.0):
        """Whether hostsim's process can use a font family now (fonts added
        privately by a plug-in count too)."""
        before = len(self.records("fonts"))
        self._send("fonts " + family)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            answers = self.records("fonts")
            if len(answers) > before:
                return answers[before]["found"]
            time.sleep(0.05)
        pytest.fail(f"hostsim did not answer the font query for {family}")

    def _send(self, line):
        try:
            self._proc.stdin.write(line.encode() + b"\n")
            self._proc.stdin.flush()
        except (BrokenPipeError, OSError, ValueError):
            pass

    def close(self, timeout=30.0):
        """Closes hostsim as WM_CLOSE would (plug-in freed first) and waits for it;
        returns the exit code. Safe to call twice."""
        if self._proc is None:
            return self.exit_code
        if self._proc.poll() is None:
            self._send("close")
        try:
            self._proc.stdin.close()
        except OSError:
            pass
        self._reap(timeout)
        stop(self._proc, 0)
        self._proc = None
        return self.exit_code

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()
        self._dir.cleanup()
        return False
