"""Real network parts for the transfer tests: a test CA made with openssl,
nginx serving a folder over HTTPS with the CA's certificates, tinyproxy as a
forward proxy that alone resolves the mirror's name, and a relay that delays
every byte. Each is started on a free loopback port with a private
configuration under the test's folder and stopped when its `with` ends.

The mirror's name: tinyproxy runs in a mount namespace of its own in which
/etc/hosts is replaced by a file that maps MIRROR_NAME to 127.0.0.1. Outside
(qvpm, natively and under wine) the name does not resolve (.test is reserved
and never in DNS), so a transfer to it can only succeed through the proxy."""

import contextlib
import os
import queue
import socket
import subprocess
import threading
import time

MIRROR_NAME = "mirror.test"
READY_SECONDS = 20  # how long a started server may take to accept connections
STARTS = 3  # a free port found may be taken by another program before the server binds it


def _openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, capture_output=True)


class TestCA:
    """A CA in `folder`: ca.pem, and issue() for server certificates."""

    def __init__(self, folder, name="Quenvale Test CA"):
        self.folder = folder
        folder.mkdir(parents=True, exist_ok=True)
        self.cert, self.key = folder / "ca.pem", folder / "ca.key"
        _openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", self.key, "-out", self.cert,
                 "-subj", f"/CN={name}", "-days", "30", cwd=folder)
        self.der = folder / "ca.der"
        _openssl("x509", "-in", self.cert, "-outform", "DER", "-out", self.der, cwd=folder)

    def issue(self, stem, names, days=30):
        """Key and certificate for the DNS names and IP addresses in `names`;
        days=-1 gives a certificate that expired before it began."""
        key, csr, cert = (self.folder / f"{stem}.{ext}" for ext in ("key", "csr", "pem"))
        _openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", f"/CN={names[0]}",
                 cwd=self.folder)
        sans = ",".join(("IP:" if n.replace(".", "").isdigit() else "DNS:") + n for n in names)
        ext = self.folder / f"{stem}.ext"
        ext.write_text(f"subjectAltName={sans}\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
        _openssl("x509", "-req", "-in", csr, "-CA", self.cert, "-CAkey", self.key, "-CAcreateserial",
                 "-days", str(days), "-extfile", ext, "-out", cert, cwd=self.folder)
        return cert, key


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


@contextlib.contextmanager
def full_backlog():
    """A port whose listener never accepts and whose queue is full: a new
    connection to it is neither refused nor made (the SYN goes unanswered)."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(0)
    port, held = listener.getsockname()[1], []
    for _ in range(8):
        waiting = socket.socket()
        waiting.setblocking(False)
        waiting.connect_ex(("127.0.0.1", port))
        held.append(waiting)
    try:
        yield port
    finally:
        for s in held + [listener]:
            s.close()


class ServerEnded(RuntimeError):
    """The server stopped before it accepted connections (its port was taken)."""


def wait_listening(port, proc, log):
    deadline = time.monotonic() + READY_SECONDS
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            raise ServerEnded(f"server ended: {log.read_text(errors='replace') if log.exists() else ''}")
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return
        except OSError:
            time.sleep(0.05)
    raise RuntimeError("server does not accept connections")


def _stop(proc):
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


class Nginx:
    """Debian's nginx serving `www` over HTTPS, one port per certificate:
    sites = {"trusted": (cert, key), ...}; port(site) and url(site, host)."""

    def __init__(self, folder, www, sites):
        self.folder, self.www, self.sites = folder, www, sites
        self.ports = {name: free_port() for name in sites}

    def _config(self):
        d = self.folder
        servers = "".join(
            f"server {{ listen 127.0.0.1:{self.ports[n]} ssl; server_name _; ssl_certificate {c}; "
            f"ssl_certificate_key {k}; root {self.www}; location / {{ }} }}\n"
            for n, (c, k) in self.sites.items())
        temps = "".join(f"{t}_temp_path {d}/{t};\n" for t in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
        return (f"daemon off;\nmaster_process off;\npid {d}/nginx.pid;\nerror_log {d}/error.log;\n"
                f"events {{ worker_connections 64; }}\n"
                f"http {{\naccess_log {d}/access.log;\n{temps}{servers}}}\n")

    def __enter__(self):
        self.folder.mkdir(parents=True, exist_ok=True)
        conf = self.folder / "nginx.conf"
        for attempt in range(STARTS):
            conf.write_text(self._config())
            self.proc = subprocess.Popen(["nginx", "-p", str(self.folder), "-c", str(conf), "-e",
                                          str(self.folder / "error.log")], stdin=subprocess.DEVNULL,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                for port in self.ports.values():
                    wait_listening(port, self.proc, self.folder / "error.log")
                return self
            except ServerEnded:
                if attempt + 1 == STARTS:
                    raise
                self.ports = {name: free_port() for name in self.sites}  # another program took one
        return self

    def __exit__(self, *exc):
        _stop(self.proc)

    def port(self, site):
        return self.ports[site]

    def url(self, site, host="127.0.0.1"):
        return f"https://{host}:{self.ports[site]}"

    def access_log(self):
        path = self.folder / "access.log"
        return path.read_text().splitlines() if path.exists() else []


class TinyProxy:
    """Debian's tinyproxy on a free port; only it resolves MIRROR_NAME.
    basic_auth=(user, password) makes it ask every client for credentials."""

    def __init__(self, folder, basic_auth=None):
        self.folder, self.basic_auth = folder, basic_auth
        self.port = free_port()
        self.log = folder / "tinyproxy.log"

    def __enter__(self):
        self.folder.mkdir(parents=True, exist_ok=True)
        hosts = self.folder / "hosts"
        hosts.write_text(f"127.0.0.1 localhost\n127.0.0.1 {MIRROR_NAME}\n")
        auth = f"BasicAuth {self.basic_auth[0]} {self.basic_auth[1]}\n" if self.basic_auth else ""
        conf = self.folder / "tinyproxy.conf"
        for attempt in range(STARTS):
            self._start(hosts, conf, auth)
            try:
                wait_listening(self.port, self.proc, self.log)
                return self
            except ServerEnded:
                if attempt + 1 == STARTS:
                    raise
                self.port = free_port()  # another program took it
        return self

    def _start(self, hosts, conf, auth):
        conf.write_text(f"User root\nGroup root\nPort {self.port}\nListen 127.0.0.1\nTimeout 60\n"
                        f'LogFile "{self.log}"\nLogLevel Info\nPidFile "{self.folder}/tinyproxy.pid"\n'
                        f"MaxClients 32\n{auth}")
        script = f'mount --bind "{hosts}" /etc/hosts && exec tinyproxy -d -c "{conf}"'
        self.proc = subprocess.Popen(["unshare", "--mount", "--propagation", "private", "sh", "-c", script],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)

    def __exit__(self, *exc):
        _stop(self.proc)

    def url(self):
        return f"http://127.0.0.1:{self.port}"

    def requests(self):
        """The request lines the proxy received, e.g. "CONNECT mirror.test:443 HTTP/1.1"."""
        marker = "]: Request (file descriptor "
        lines = self.log.read_text(errors="replace").splitlines() if self.log.exists() else []
        return [line.split(marker, 1)[1].split("): ", 1)[1] for line in lines if marker in line]


class DelayRelay:
    """Forwards connections on its own port to `target_port`, each chunk
    delivered `delay` seconds after it arrived, in both directions. After
    cut_next(), the next connection is closed once `cut_after` bytes of the
    server's answer went through (a transfer that breaks off)."""

    def __init__(self, target_port, delay=0.3, cut_after=None):
        self.target_port, self.delay, self.cut_after = target_port, delay, cut_after
        self.cutting = False
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.connections = 0

    def __enter__(self):
        self.listener.listen(16)
        self._acceptor = threading.Thread(target=self._accept, daemon=True)
        self._acceptor.start()
        return self

    def __exit__(self, *exc):
        # close() alone leaves the thread blocked in accept on a descriptor
        # number that the next listener of the process is given: it would take
        # that listener's connections. shutdown wakes it first.
        try:
            self.listener.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self._acceptor.join(timeout=10)
        self.listener.close()

    def cut_next(self):
        self.cutting = True

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            self.connections += 1
            try:
                upstream = socket.create_connection(("127.0.0.1", self.target_port))
            except OSError:  # the server has stopped: so does this connection
                client.close()
                continue
            limit, self.cutting = (self.cut_after if self.cutting else None), False
            for a, b, most in ((client, upstream, None), (upstream, client, limit)):
                pending = queue.Queue()
                threading.Thread(target=self._receive, args=(a, pending, most), daemon=True).start()
                threading.Thread(target=self._deliver, args=(b, pending), daemon=True).start()

    def _receive(self, source, pending, most):
        passed = 0
        while True:
            try:
                data = source.recv(65536)
            except OSError:
                data = b""
            if most is not None and passed + len(data) >= most:
                data = data[:most - passed]
                pending.put((time.monotonic() + self.delay, data))
                pending.put((time.monotonic() + self.delay, None))  # then the connection breaks
                return
            passed += len(data)
            pending.put((time.monotonic() + self.delay, data))
            if not data:
                return

    @staticmethod
    def _deliver(target, pending):
        while True:
            due, data = pending.get()
            time.sleep(max(0.0, due - time.monotonic()))  # the link's latency, not a wait for an event
            try:
                if data is None:  # shut down first: a close alone waits for the other thread's recv
                    target.shutdown(socket.SHUT_RDWR)
                    target.close()
                    return
                if not data:
                    target.shutdown(socket.SHUT_WR)
                    return
                target.sendall(data)
            except OSError:
                return
