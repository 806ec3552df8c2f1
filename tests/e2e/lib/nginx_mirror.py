"""A private nginx serving one folder on 127.0.0.1 at a free port: the mirror
software most package servers run. Its ETag is the file's time in seconds and
its size, its Last-Modified the time. The access log records each request's
path, Range and status.

    with NginxMirror(folder, workdir) as mirror: mirror.url(), mirror.requests()
"""
import os
import shutil
import socket
import subprocess
import time

NGINX = shutil.which("nginx") or "/usr/sbin/nginx"

_CONFIG = """daemon off;
master_process off;
worker_processes 1;
pid {work}/nginx.pid;
error_log {work}/error.log;
events {{ worker_connections 64; }}
http {{
  log_format qv '$request_uri|$http_range|$status';
  access_log {work}/access.log qv;
  client_body_temp_path {work}/tmp;
  proxy_temp_path {work}/tmp;
  fastcgi_temp_path {work}/tmp;
  uwsgi_temp_path {work}/tmp;
  scgi_temp_path {work}/tmp;
  server {{
    listen 127.0.0.1:{port};
    root {root};
    location / {{ }}
  }}
}}
"""


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class NginxMirror:
    def __init__(self, root, work):
        self.root, self.work = str(root), str(work)
        self.port = _free_port()
        self._proc = None

    def url(self, prefix=""):
        base = f"http://127.0.0.1:{self.port}"
        return f"{base}/{prefix}" if prefix else base

    def requests(self):
        """[(path, range or None, status)] in order."""
        path = os.path.join(self.work, "access.log")
        if not os.path.exists(path):
            return []
        rows = []
        for line in open(path, encoding="utf-8"):
            uri, rng, status = line.rstrip("\n").split("|")
            rows.append((uri, None if rng in ("", "-") else rng, int(status)))
        return rows

    def __enter__(self):
        os.makedirs(os.path.join(self.work, "tmp"), exist_ok=True)
        conf = os.path.join(self.work, "nginx.conf")
        with open(conf, "w") as f:
            f.write(_CONFIG.format(work=self.work, root=self.root, port=self.port))
        self._proc = subprocess.Popen([NGINX, "-c", conf, "-p", self.work], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.PIPE)
        end = time.monotonic() + 20
        while time.monotonic() < end:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return self
            except OSError:
                if self._proc.poll() is not None:
                    break
                time.sleep(0.05)
        self.__exit__()
        raise RuntimeError("nginx did not start: " + self._proc.stderr.read().decode(errors="replace"))

    def __exit__(self, *exc):
        if self._proc and self._proc.poll() is None:
            self._proc.terminate()
            self._proc.wait(timeout=20)
        if self._proc:
            self._proc.stderr.close()
