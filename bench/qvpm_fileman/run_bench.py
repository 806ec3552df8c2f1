#!/usr/bin/env python3
"""Downloads, hashing and unpacking of a large part against the standard tools,
in one run, as ratios (ours / theirs) of wall time, and peak memory of each.

  bench/qvpm_fileman/run_bench.py --build build/native [--wine] [--mb 200] [--files 5000]

The part (half text, half random files) is packed with qvrepo and served on
127.0.0.1 by the test package server. With --wine the Windows build's programs
run under scripts/wine-run in a session of the build's wine state folder (the
reference tools stay native). The helpers here are shared with
bench/qvpm_install/run_bench.py.
"""

import argparse
import contextlib
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "lib"))
from pkgserver import PackageServer  # noqa: E402

KEY = os.path.join(ROOT, "tests", "fixtures", "deploy", "cipher.key")


def measure(commands, stdout_path=None, rss_dir="/tmp"):
    """Runs a pipeline; returns (seconds, peak resident MiB of its biggest process).
    Each process runs under /usr/bin/time so that its peak is its own, not that of
    the forked Python interpreter. What earlier runs left unwritten goes to disk
    first, outside the timing: a program that syncs its files must not pay for
    the writes of the run before it."""
    os.sync()
    start = time.perf_counter()
    procs, previous, reports = [], None, []
    out = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
    for i, argv in enumerate(commands):
        last = i == len(commands) - 1
        report = os.path.join(rss_dir, f"measure.{i}.rss")
        reports.append(report)
        proc = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", report] + argv, stdin=previous,
                                stderr=subprocess.DEVNULL, stdout=out if last else subprocess.PIPE)
        if previous is not None:
            previous.close()
        previous = proc.stdout if not last else None
        procs.append(proc)
    for proc in procs:
        assert proc.wait() == 0, (commands, proc.returncode)
    seconds = time.perf_counter() - start
    if stdout_path:
        out.close()
    peak = max(int(open(r).read().split()[-1]) for r in reports) / 1024
    return seconds, peak


def best(results):
    """The fastest of repeated measurements (with that run's peak memory)."""
    return min(results, key=lambda r: r[0])


def repeat(runs, measurement):
    return best([measurement() for _ in range(runs)])


def combine(*steps):
    """Steps run one after another: their times add up, the peak is the largest."""
    return sum(s for s, _ in steps), max(m for _, m in steps)


def make_tree(folder, megabytes, files):
    size = megabytes * 1024 * 1024 // files
    words = b"the quick brown fox jumps over the lazy dog and packs its archive "
    for i in range(files):
        sub = os.path.join(folder, f"d{i % 50:02d}")
        os.makedirs(sub, exist_ok=True)
        data = os.urandom(size) if i % 2 else (words * (size // len(words) + 1))[:size]
        with open(os.path.join(sub, f"f{i:05d}.{'bin' if i % 2 else 'txt'}"), "wb") as f:
            f.write(data)


class Programs:
    """The programs of one build folder, natively or through scripts/wine-run.
    With `shipped` (a folder) they run as scripts/release ships them: stripped
    copies made there. A build's own programs carry their debug information,
    which wine reads into memory at every start (tens of MB for qvpm.exe)."""

    def __init__(self, build, wine, shipped=None):
        self.build = os.path.abspath(build)
        self.wine = wine
        self.shipped = shipped
        self.state = os.path.join(self.build, "wine")
        self.runner = [os.path.join(ROOT, "scripts", "wine-run"), "--state", self.state] if wine else []

    def host(self, path):
        """A path as the program sees it (wine maps / to the drive Z:)."""
        return "Z:" + path.replace("/", "\\") if self.wine else path

    def argv(self, folder, name, *args):
        program = os.path.join(self.build, folder, name + (".exe" if self.wine else ""))
        if self.shipped:
            program = self._stripped(program)
        return self.runner + [program] + [str(a) for a in args]

    def _stripped(self, program):
        copy = os.path.join(self.shipped, os.path.basename(program))
        if not os.path.exists(copy) or os.path.getmtime(copy) < os.path.getmtime(program):
            os.makedirs(self.shipped, exist_ok=True)
            objcopy = "x86_64-w64-mingw32-objcopy" if self.wine else "objcopy"
            subprocess.run([objcopy, "--strip-all", program, copy], check=True)
        return copy

    @contextlib.contextmanager
    def session(self):
        """A wine session for the run, stopped afterwards unless one was already up."""
        if not self.wine:
            yield
            return
        alive = subprocess.run(self.runner + ["--env"], capture_output=True).returncode == 0
        if not alive:
            subprocess.run(self.runner + ["--start"], check=True)
        try:
            yield
        finally:
            if not alive:
                subprocess.run(self.runner + ["--stop"], check=True)


def build_filter(work):
    """The reference pipeline's decipher step, compiled natively."""
    path = os.path.join(work, "rc4_filter")
    subprocess.run(["gcc", "-O2", "-o", path, os.path.join(HERE, "rc4_filter.c"), "-lgcrypt"], check=True)
    return path


def prepare_part(programs, work, megabytes, files):
    """The test tree (made once per work folder) packed by qvrepo into work/parts;
    returns (tree, parts folder, the part's SHA-1)."""
    tree, parts = os.path.join(work, "tree"), os.path.join(work, "parts")
    if not os.path.isdir(tree):
        make_tree(tree, megabytes, files)
    os.makedirs(parts, exist_ok=True)
    sha1 = subprocess.run(programs.argv("bin", "qvrepo", "pack", programs.host(tree), programs.host(parts)),
                          check=True, capture_output=True, text=True).stdout.strip()
    return tree, parts, sha1


def fresh_folder(path):
    subprocess.run(["rm", "-rf", path], check=True)
    os.makedirs(path)
    return path


def print_rows(rows):
    print(f"{'ours':22} {'reference':34} {'ours s':>8} {'ref s':>8} {'ratio':>6} {'ours MiB':>9} {'ref MiB':>8}")
    for label, ref, (ts, tm), (rs, rm) in rows:
        print(f"{label:22} {ref:34} {ts:8.2f} {rs:8.2f} {ts / rs:6.2f} {tm:9.1f} {rm:8.1f}")


def arguments(description):
    ap = argparse.ArgumentParser(description=description)
    ap.add_argument("--build", required=True)
    ap.add_argument("--wine", action="store_true")
    ap.add_argument("--mb", type=int, default=200)
    ap.add_argument("--files", type=int, default=5000)
    ap.add_argument("--work", default="/tmp/qvbench")
    ap.add_argument("--runs", type=int, default=1, help="repeat each measurement, keep the best time")
    return ap.parse_args()


def run(programs, work, megabytes, files, runs):
    qvfetch = lambda *a: programs.argv("tests", "qvfetch", *a)  # noqa: E731
    host = programs.host
    filt = build_filter(work)
    _, parts, sha1 = prepare_part(programs, work, megabytes, files)
    plain = os.path.join(work, "plain.zip")
    with open(os.path.join(parts, sha1), "rb") as src, open(plain, "wb") as dst:
        subprocess.run([filt, KEY, sha1], stdin=src, stdout=dst, check=True)

    rows = []
    with PackageServer(parts) as server:
        url = f"{server.url()}/{sha1}"
        ours = repeat(runs, lambda: measure([qvfetch("file", host(os.path.join(work, "ours.zip")), url)]))
        theirs = repeat(runs, lambda: measure([["curl", "-s", url], [filt, KEY, sha1]],
                                              os.path.join(work, "theirs.zip")))
        rows.append(("download + decipher", "curl | rc4_filter", ours, theirs))
    rows.append(("Hashfile", "openssl sha1", repeat(runs, lambda: measure([qvfetch("hash", host(plain))])),
                 repeat(runs, lambda: measure([["openssl", "sha1", plain]]))))
    for name, argv, folder in (("bsdtar -xf", ["bsdtar", "-xf", plain, "-C"], "bsdtar"),
                               ("unzip (Info-ZIP)", ["unzip", "-q", "-o", plain, "-d"], "infozip")):
        ours_dir, theirs_dir = os.path.join(work, "ours"), os.path.join(work, folder)
        ours = repeat(runs, lambda: measure([qvfetch("unzip", host(plain), host(fresh_folder(ours_dir)))]))
        theirs = repeat(runs, lambda: measure([argv + [fresh_folder(theirs_dir)]]))
        rows.append(("Unzip", name, ours, theirs))
    print_rows(rows)


def main():
    args = arguments(__doc__)
    os.makedirs(args.work, exist_ok=True)
    programs = Programs(args.build, args.wine)
    with programs.session():
        run(programs, args.work, args.mb, args.files, args.runs)


if __name__ == "__main__":
    main()
