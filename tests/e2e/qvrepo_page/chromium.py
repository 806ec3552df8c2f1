"""Headless Chromium (Debian's package, /usr/bin/chromium) driven over its
DevTools protocol on a pair of pipes (--remote-debugging-pipe): the browser
reads commands on its file descriptor 3 and writes answers and events on 4,
each message one JSON text ended by a NUL byte.

Why this and not a driver package: the pipe needs nothing beyond Python's
standard library and the browser itself, so there is no npm install, no
version of a driver to match against the browser, no WebSocket client and no
port to pick; the browser dies with its pipes. Every wait here has a limit.

    with Chromium() as browser:
        page = browser.new_page(width=1280, height=900)
        page.goto("file:///.../index.html")
        page.evaluate("document.title")
"""

import base64
import fcntl
import json
import os
import queue
import shutil
import signal
import subprocess
import tempfile
import threading
import time

BINARY = os.environ.get("QV_CHROMIUM", "/usr/bin/chromium")
WAIT = 30.0  # seconds for any one answer or event

# Run as root in a container without a GPU: no sandbox, no GPU process, and
# nothing that reaches out to the network by itself.
FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-default-apps", "--disable-extensions", "--mute-audio", "--hide-scrollbars",
    "--remote-debugging-pipe",
]


class BrowserError(Exception):
    pass


def _above(fd, lowest):
    moved = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, lowest)
    os.close(fd)
    return moved


def available():
    return os.access(BINARY, os.X_OK)


class Chromium:
    def __init__(self, timeout=WAIT):
        self.timeout = timeout
        self._profile = tempfile.mkdtemp(prefix="qv-chromium-")
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        # The browser's ends move above 3 and 4 first, so that the child's dup2
        # onto 3 and 4 never meets an end that is already there (a dup2 of a
        # descriptor onto itself would leave it closed at exec).
        to_browser_r = _above(to_browser_r, 10)
        from_browser_w = _above(from_browser_w, 10)

        def wire_pipes():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self._log = open(os.path.join(self._profile, "stderr.log"), "wb")
        self.proc = subprocess.Popen(
            [BINARY] + FLAGS + ["--user-data-dir=" + self._profile, "about:blank"],
            stdin=subprocess.DEVNULL, stdout=self._log, stderr=self._log,
            # Descriptors are closed at exec unless inheritable, as only 3 and
            # 4 are after wire_pipes; close_fds would close those too.
            preexec_fn=wire_pipes, close_fds=False, start_new_session=True)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._next_id = 0
        self._lock = threading.Lock()
        self._answers = {}
        self._answered = threading.Condition(self._lock)
        self._events = queue.Queue()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self.send("Browser.getVersion")

    # ---------------------------------------------------------- protocol

    def _read(self):
        buffer = b""
        while True:
            try:
                chunk = os.read(self._from_browser, 1 << 16)
            except OSError:
                chunk = b""
            if not chunk:
                with self._lock:
                    self._answers[None] = "closed"
                    self._answered.notify_all()
                return
            buffer += chunk
            while b"\0" in buffer:
                raw, buffer = buffer.split(b"\0", 1)
                message = json.loads(raw)
                if "id" in message:
                    with self._lock:
                        self._answers[message["id"]] = message
                        self._answered.notify_all()
                else:
                    self._events.put(message)

    def send(self, method, params=None, session=None):
        """Sends one command and returns its result; an error answer raises."""
        with self._lock:
            self._next_id += 1
            ident = self._next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + self.timeout
        with self._lock:
            while ident not in self._answers:
                left = deadline - time.monotonic()
                if left <= 0 or None in self._answers:
                    raise BrowserError(f"no answer to {method}")
                self._answered.wait(left)
            answer = self._answers.pop(ident)
        if "error" in answer:
            raise BrowserError(f"{method}: {answer['error']}")
        return answer.get("result", {})

    def next_event(self, timeout):
        try:
            return self._events.get(timeout=timeout)
        except queue.Empty:
            return None

    # ---------------------------------------------------------- pages

    def new_page(self, width=1280, height=900, mobile=False):
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, session, target)
        for domain in ("Page", "Runtime", "Log"):
            page.send(domain + ".enable")
        page.resize(width, height, mobile)
        return page

    def close(self):
        try:
            os.write(self._to_browser, json.dumps({"id": 0, "method": "Browser.close"}).encode() + b"\0")
            self.proc.wait(timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            pass
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGKILL)  # the group of the browser started here
            self.proc.wait(timeout=10)
        for fd in (self._to_browser, self._from_browser):
            try:
                os.close(fd)
            except OSError:
                pass
        self._log.close()
        shutil.rmtree(self._profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Page:
    """One tab. Keeps the page's exceptions, console errors and dialogs that it
    saw in `problems`."""

    def __init__(self, browser, session, target):
        self.browser = browser
        self.session = session
        self.target = target
        self.problems = []
        self._seen = []

    def send(self, method, params=None):
        return self.browser.send(method, params, self.session)

    def _pump(self, until, timeout):
        """Reads events until `until(event)` holds; False when time ran out."""
        for event in self._seen:
            if until(event):
                self._seen.remove(event)
                return True
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            event = self.browser.next_event(max(0.0, deadline - time.monotonic()))
            if event is None:
                break
            if event.get("sessionId") != self.session:
                continue
            self._note(event)
            if until(event):
                return True
            self._seen.append(event)
        return False

    def _note(self, event):
        method, params = event.get("method"), event.get("params", {})
        if method == "Runtime.exceptionThrown":
            self.problems.append(("exception", params["exceptionDetails"].get("text", "")))
        elif method == "Log.entryAdded" and params["entry"]["level"] == "error":
            self.problems.append(("log", params["entry"].get("text", "")))
        elif method == "Runtime.consoleAPICalled" and params["type"] == "error":
            self.problems.append(("console", str(params.get("args"))))
        elif method == "Page.javascriptDialogOpening":
            self.problems.append(("dialog", params.get("message", "")))
            self.send("Page.handleJavaScriptDialog", {"accept": False})

    def drain(self, seconds=0.2):
        """Takes in the events that arrive within `seconds`."""
        self._pump(lambda e: False, seconds)

    def resize(self, width, height, mobile=False):
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile})

    def goto(self, url):
        self._seen.clear()
        self.send("Page.navigate", {"url": url})
        if not self._pump(lambda e: e.get("method") == "Page.loadEventFired", self.browser.timeout):
            raise BrowserError(f"{url} did not load")

    def evaluate(self, expression, await_promise=False):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": await_promise, "userGesture": True})
        if "exceptionDetails" in result:
            raise BrowserError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def type(self, text):
        """Types each character as a key press into the focused element."""
        for char in text:
            self.send("Input.dispatchKeyEvent", {"type": "keyDown", "text": char, "key": char})
            self.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": char})

    def key(self, name, code):
        """A key without text (Backspace 8, Escape 27)."""
        for kind in ("rawKeyDown", "keyUp"):
            self.send("Input.dispatchKeyEvent", {"type": kind, "key": name, "windowsVirtualKeyCode": code})

    def click(self, selector):
        box = self.evaluate(f"(() => {{ const r = document.querySelector({json.dumps(selector)})"
                            ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent",
                      {"type": kind, "x": box[0], "y": box[1], "button": "left", "clickCount": 1})

    def close(self):
        self.browser.send("Target.closeTarget", {"targetId": self.target})

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def screenshot(self, path, full_page=False):
        params = {"format": "png", "captureBeyondViewport": full_page}
        data = self.send("Page.captureScreenshot", params)["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))
