"""A package server for the end-to-end tests: serves a folder (what `qvrepo
publish` wrote) on 127.0.0.1 at a free port, with faults per path.

Every request path is "/<anything>/<name>" or "/<name>"; the file served is
<root>/<name>. Faults are chosen by the longest matching path prefix:

  "404", "500"   that status with a short body
  "drop"         announces the full length, sends half the body and closes
  "wrong"        the right length of other bytes
  "redirect"     302 to the same name below the prefix given as `to`
  "slow"         the right body in small pieces with pauses
  "refuse"       closes the connection without an answer
  "stall"        announces the full length, sends its headers and then nothing
                 (until the server closes)

Standard library only.
"""

import http.server
import os
import threading
import time


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):  # quiet
        pass

    def do_GET(self):
        server = self.server.owner
        server.requests.append(self.path)
        mode, options = server.fault_for(self.path)
        name = self.path.split("?")[0].rstrip("/").split("/")[-1]
        path = os.path.join(server.root, name)
        if mode in ("404", "500"):
            return self._send(int(mode), b"fault\n")
        if mode == "refuse":
            self.close_connection = True
            return None
        if mode == "redirect":
            prefix = options.get("to", "").rstrip("/")
            self.send_response(302)
            self.send_header("Location", f"{prefix}/{name}")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return None
        if not name or not os.path.isfile(path):
            return self._send(404, b"not found\n")
        with open(path, "rb") as f:
            body = f.read()
        if mode == "wrong":
            body = bytes((b ^ 0xA5) for b in body)
        if mode == "drop":
            return self._send(200, body[: len(body) // 2], length=len(body), close=True)
        if mode == "slow":
            return self._send_slowly(body)
        if mode == "stall":
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.flush()
            server.closing.wait(timeout=300)
            self.close_connection = True
            return None
        return self._send(200, body)

    def _send(self, status, body, length=None, close=False):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        if close:
            self.close_connection = True

    def _send_slowly(self, body, piece=8192, pause=0.01):
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        for start in range(0, len(body), piece):
            self.wfile.write(body[start:start + piece])
            self.wfile.flush()
            time.sleep(pause)


class PackageServer:
    """with PackageServer(folder) as server: server.url("a") -> "http://127.0.0.1:N/a"."""

    def __init__(self, root):
        self.root = str(root)
        self.requests = []
        self._faults = {}
        self.closing = threading.Event()  # ends stalled answers
        self._http = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _Handler)
        self._http.daemon_threads = True
        self._http.owner = self
        self._thread = threading.Thread(target=self._http.serve_forever, daemon=True)

    @property
    def port(self):
        return self._http.server_address[1]

    def url(self, prefix=""):
        base = f"http://127.0.0.1:{self.port}"
        return f"{base}/{prefix}" if prefix else base

    def fault(self, prefix, mode, **options):
        """Every path that begins with "/" + prefix answers with the fault `mode`."""
        self._faults["/" + prefix.lstrip("/")] = (mode, options)

    def clear_faults(self):
        self._faults.clear()

    def fault_for(self, path):
        best = ""
        for prefix in self._faults:
            if path.startswith(prefix) and len(prefix) > len(best):
                best = prefix
        return self._faults.get(best, (None, {}))

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self.closing.set()
        self._http.shutdown()
        self._http.server_close()
        self._thread.join(timeout=10)
