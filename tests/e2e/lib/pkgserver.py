"""A package server for the end-to-end tests: serves a folder (what `qvrepo
publish` wrote) on 127.0.0.1 at a free port, with faults per path.

Every request path is "/<anything>/<name>" or "/<name>"; the file served is
<root>/<name>. Files are served as a web server does: "Range: bytes=N-" gets
206 with the rest and a Content-Range; each answer carries an ETag (from the
content) and a Last-Modified (the file's time); If-None-Match (or, without it,
If-Modified-Since) that still holds gets 304. Faults are chosen by the longest
matching path prefix:

  "404", "500"   that status with a short body
  "drop"         ignores Range, announces the full length, sends half the body
                 and closes
  "cut"          answers as usual, but the first `times` answers (default 1)
                 end at the fraction `at` of the file (default 0.6) and close
  "norange"      ignores Range: always 200 with the whole file (with `at`, its
                 first `times` answers end early as with "cut")
  "wrong"        the right length of other bytes
  "redirect"     302 to the same name below the prefix given as `to`
  "slow"         the right body in small pieces with pauses
  "refuse"       closes the connection without an answer
  "stall"        announces the full length, sends its headers and then nothing
                 (until the server closes)
  "overlong"     announces `extra` bytes (default 4096) more than the file,
                 sends the file and hangs up; ranges as usual (416 past the end)
  "foreign"      other bytes: the first half of the file's length, then a break
                 (Range answered from the same other bytes)
  "endless"      announces `length` bytes (default 1 GiB) and sends at most
                 `send` bytes of 'x' (default 64 MiB) before closing; with
                 `unsized` no length at all (the body ends when it closes)
  "trickle"      announces the full length and sends one byte every `every`
                 seconds (default 1) until the server closes
  "mute"         never finishes its headers: the status line one byte every
                 `every` seconds (default 5) until the server closes, so that
                 no silent-read limit of a client ever fires
  "hush"         a chunked answer whose first chunk holds the first `bytes` body
                 bytes (default 16) and whose next chunk never begins: its
                 size line gets one byte of extension every `every` seconds
                 (default 5) until the server closes, so that the body brings
                 nothing more while no silent-read limit of a client fires
  "html"         200 with a small web page for every path
  "rangeless"    416 to every request with a Range; whole answers as usual
                 but, with `at`, its first `times` answers end early as "cut"
  "plain"        answers as usual (a longer prefix exempted from a fault)
  "gather"       holds each answer until `count` requests of the prefix are in
                 progress at once (at most `wait` seconds, default 60); the most
                 seen at once is in `server.most_at_once[prefix]`

`server.requests` lists the paths asked in order; `server.log` the same as
dicts with the headers that matter ("path", "range", "if-none-match",
"if-modified-since") and the "status" answered. `server.body_bytes` counts the
body bytes sent, `server.wire_bytes` those and the request and header bytes. PackageServer(root, rate=bytes per second per connection,
first_byte_delay=seconds) makes a far-away mirror of it (the benchmarks);
etag=False a server that sends only Last-Modified; ipv6=True one on [::1];
queue=(backlog, pause) one with a short connection queue: the listen backlog
is `backlog` and each accept is followed by `pause` seconds, so that a client's
connection beyond the queue is not answered (its SYN is dropped) and times out.

Standard library only.
"""

import email.utils
import hashlib
import http.server
import os
import re
import socket
import threading
import time

_HEADERS = ("range", "if-none-match", "if-modified-since")


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):  # quiet
        pass

    def do_GET(self):
        server = self.server.owner
        entry = {"path": self.path, **{h: self.headers.get(h) for h in _HEADERS}}
        server.count(0, len(self.raw_requestline) + len(str(self.headers)))
        with server.lock:
            server.requests.append(self.path)
            server.log.append(entry)
        self._entry = entry
        mode, options = server.fault_for(self.path)
        if mode == "gather":
            server.gather(options["prefix"], int(options.get("count", 2)), float(options.get("wait", 60)))
        try:
            self._answer(server, mode, options)
        finally:
            if mode == "gather":
                server.leave(options["prefix"])

    def _answer(self, server, mode, options):
        name = self.path.split("?")[0].rstrip("/").split("/")[-1]
        path = os.path.join(server.root, name)
        if mode in ("404", "500"):
            return self._send(int(mode), b"fault\n")
        if mode == "html":
            return self._send(200, b"<!DOCTYPE html><html><body>Blocked by policy</body></html>\n",
                              extra={"Content-Type": "text/html"})
        if mode == "mute":
            return self._send_mute(server, float(options.get("every", 5)))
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
        if mode == "foreign":
            return self._send_foreign(body)
        if mode == "overlong":
            return self._send_overlong(server, body, int(options.get("extra", 4096)))
        if mode == "endless":
            length = None if options.get("unsized") else int(options.get("length", 1 << 30))
            return self._send_endless(server, length, int(options.get("send", 64 << 20)))
        if mode == "trickle":
            return self._send_trickle(server, body, float(options.get("every", 1)))
        if mode == "rangeless" and self._range_start() is not None:
            return self._send(416, b"", extra={"Content-Range": f"bytes */{len(body)}"})
        if mode == "drop":
            return self._send(200, body[: len(body) // 2], length=len(body), close=True)
        if mode == "slow":
            return self._send_slowly(body)
        if mode == "hush":
            return self._send_hush(server, body, int(options.get("bytes", 16)), float(options.get("every", 5)))
        if mode == "stall":
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.flush()
            server.closing.wait(timeout=300)
            self.close_connection = True
            return None
        validators = self._validators(body, path)
        if self._still_valid(validators):
            return self._send(304, b"", extra=validators)
        start = None if mode == "norange" else self._range_start()
        if start is not None and start >= len(body) > 0:
            return self._send(416, b"", extra={"Content-Range": f"bytes */{len(body)}"})
        cut = None
        if (mode == "cut" or "at" in options) and server.take_cut(options):
            cut = int(len(body) * float(options.get("at", 0.6)))
        if start:
            extra = dict(validators, **{"Content-Range": f"bytes {start}-{len(body) - 1}/{len(body)}"})
            return self._send(206, body[start:], extra=extra, cut=None if cut is None else max(cut - start, 0))
        return self._send(200, body, extra=validators, cut=cut)

    def _send_foreign(self, body):
        other = hashlib.sha256(body).digest() * (len(body) // 32 + 1)
        other = other[: len(body)]
        start = self._range_start() or 0
        if start:
            extra = {"Content-Range": f"bytes {start}-{len(body) - 1}/{len(body)}"}
            return self._send(206, other[start:], extra=extra, cut=max(len(body) // 2 - start, 0))
        return self._send(200, other, cut=len(body) // 2)

    def _send_overlong(self, server, body, extra):
        validators = self._validators(body, os.path.join(server.root, self.path.split("/")[-1]))
        start = self._range_start()
        if start is not None and start >= len(body):
            return self._send(416, b"", extra={"Content-Range": f"bytes */{len(body) + extra}"})
        start = start or 0
        if start:
            validators["Content-Range"] = f"bytes {start}-{len(body) + extra - 1}/{len(body) + extra}"
        return self._send(206 if start else 200, body[start:], length=len(body) + extra - start, close=True,
                          extra=validators)

    def _send_endless(self, server, length, send):
        self._entry["status"] = 200
        self.send_response(200)
        if length is None:
            self.send_header("Connection", "close")
        else:
            self.send_header("Content-Length", str(length))
        self.end_headers()
        piece = b"x" * 65536
        try:
            for _ in range(0, send, len(piece)):
                if server.closing.is_set():
                    break
                self.wfile.write(piece)
                server.count(len(piece))
        except OSError:
            pass
        self.close_connection = True

    def _send_mute(self, server, every):
        self._entry["status"] = 200
        self.close_connection = True
        line = b"HTTP/1.1 200 OK\r\n" * 1000
        try:
            for at in range(len(line)):
                self.wfile.write(line[at:at + 1])
                self.wfile.flush()
                if server.closing.wait(timeout=every):
                    break
        except OSError:
            pass

    def _send_hush(self, server, body, count, every):
        self._entry["status"] = 200
        self.send_response(200)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        self.close_connection = True
        first = body[:count]
        try:
            self.wfile.write(b"%x\r\n%s\r\n1;" % (len(first), first))
            self.wfile.flush()
            server.count(len(first))
            for _ in range(100000):
                if server.closing.wait(timeout=every):
                    break
                self.wfile.write(b"x")
                self.wfile.flush()
        except OSError:
            pass

    def _send_trickle(self, server, body, every):
        self._entry["status"] = 200
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            for at in range(len(body)):
                self.wfile.write(body[at:at + 1])
                self.wfile.flush()
                server.count(1)
                if server.closing.wait(timeout=every):
                    break
        except OSError:
            pass
        self.close_connection = True

    def _validators(self, body, path):
        mtime = int(os.path.getmtime(path))
        validators = {"Last-Modified": email.utils.formatdate(mtime, usegmt=True)}
        if self.server.owner.etag:
            validators["ETag"] = '"' + hashlib.sha1(body).hexdigest()[:16] + '"'
        return validators

    def _still_valid(self, validators):
        match = self.headers.get("If-None-Match")
        if match is not None and "ETag" in validators:
            return validators["ETag"] in [m.strip() for m in match.split(",")] or match.strip() == "*"
        since = self.headers.get("If-Modified-Since")
        if since is None:
            return False
        try:
            asked = email.utils.parsedate_to_datetime(since).timestamp()
        except (TypeError, ValueError):
            return False
        return email.utils.parsedate_to_datetime(validators["Last-Modified"]).timestamp() <= asked

    def _range_start(self):
        match = re.fullmatch(r"bytes=(\d+)-(\d*)", (self.headers.get("Range") or "").strip())
        return int(match.group(1)) if match else None

    def end_headers(self):
        self.server.owner.count(0, sum(len(h) for h in getattr(self, "_headers_buffer", [])) + 2)
        super().end_headers()

    def _send(self, status, body, length=None, close=False, extra=None, cut=None):
        server = self.server.owner
        self._entry["status"] = status
        if server.first_byte_delay:
            time.sleep(server.first_byte_delay)  # a mirror far away
        self.send_response(status)
        for key, value in (extra or {}).items():
            self.send_header(key, value)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        sent = body if cut is None else body[:cut]
        self._write(sent)
        if close or cut is not None:
            self.close_connection = True

    def _write(self, data):
        """Writes the body, at the server's rate when it has one."""
        server = self.server.owner
        if not server.rate:
            self.wfile.write(data)
            self.wfile.flush()
            server.count(len(data))
            return
        piece, begin = 64 * 1024, time.perf_counter()
        for at in range(0, len(data), piece):
            chunk = data[at:at + piece]
            self.wfile.write(chunk)
            server.count(len(chunk))
            ahead = (at + len(chunk)) / server.rate - (time.perf_counter() - begin)
            if ahead > 0:
                time.sleep(ahead)
        self.wfile.flush()

    def _send_slowly(self, body, piece=8192, pause=0.01):
        self._entry["status"] = 200
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        for start in range(0, len(body), piece):
            self.wfile.write(body[start:start + piece])
            self.wfile.flush()
            self.server.owner.count(len(body[start:start + piece]))
            time.sleep(pause)


class _Http6(http.server.ThreadingHTTPServer):
    address_family = socket.AF_INET6


def _server_class(ipv6, queue):
    """The listener's class: its family, and for a short queue its backlog and
    the pause after each accept (serve_forever accepts on one thread)."""
    base = _Http6 if ipv6 else http.server.ThreadingHTTPServer
    if queue is None:
        return base
    backlog, pause = queue

    class _ShortQueue(base):
        request_queue_size = backlog

        def get_request(self):
            accepted = super().get_request()
            time.sleep(pause)
            return accepted

    return _ShortQueue


class PackageServer:
    """with PackageServer(folder) as server: server.url("a") -> "http://127.0.0.1:N/a"."""

    def __init__(self, root, rate=None, first_byte_delay=0.0, etag=True, ipv6=False, queue=None):
        self.root = str(root)
        self.etag = etag  # False: only Last-Modified, as some servers do
        self.rate = rate
        self.first_byte_delay = first_byte_delay
        self.requests = []
        self.log = []
        self.body_bytes = 0
        self.wire_bytes = 0  # bodies, request lines and headers both ways
        self.most_at_once = {}
        self.lock = threading.Lock()
        self._gathering = threading.Condition(self.lock)
        self._at_once = {}
        self._cuts = {}
        self._faults = {}
        self.closing = threading.Event()  # ends stalled answers
        self.host = "::1" if ipv6 else "127.0.0.1"
        self._http = _server_class(ipv6, queue)((self.host, 0), _Handler)
        self._http.daemon_threads = True
        self._http.owner = self
        # A listener that never blocks in accept: when a connection it was told
        # of is gone, serve_forever goes back to waiting, so shutdown() returns.
        self._http.socket.setblocking(False)
        self._thread = threading.Thread(target=self._http.serve_forever, daemon=True)

    @property
    def port(self):
        return self._http.server_address[1]

    def url(self, prefix=""):
        host = f"[{self.host}]" if ":" in self.host else self.host
        base = f"http://{host}:{self.port}"
        return f"{base}/{prefix}" if prefix else base

    def fault(self, prefix, mode, **options):
        """Every path that begins with "/" + prefix answers with the fault `mode`."""
        key = "/" + prefix.lstrip("/")
        self._faults[key] = (mode, dict(options, prefix=key))
        self._cuts[key] = int(options.get("times", 1))

    def clear_faults(self):
        self._faults.clear()

    def fault_for(self, path):
        best = ""
        for prefix in self._faults:
            if path.startswith(prefix) and len(prefix) > len(best):
                best = prefix
        return self._faults.get(best, (None, {}))

    def take_cut(self, options):
        """Whether this answer of a "cut" prefix is one of those that break."""
        with self.lock:
            left = self._cuts.get(options["prefix"], 0)
            self._cuts[options["prefix"]] = max(left - 1, 0)
            return left > 0

    def count(self, body, other=0):
        with self.lock:
            self.body_bytes += body
            self.wire_bytes += body + other

    def gather(self, prefix, count, wait):
        with self._gathering:
            now = self._at_once.get(prefix, 0) + 1
            self._at_once[prefix] = now
            self.most_at_once[prefix] = max(self.most_at_once.get(prefix, 0), now)
            self._gathering.notify_all()
            self._gathering.wait_for(lambda: self.most_at_once[prefix] >= count, timeout=wait)

    def leave(self, prefix):
        with self._gathering:
            self._at_once[prefix] -= 1

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self.closing.set()
        self._http.shutdown()
        self._http.server_close()
        self._thread.join(timeout=10)
