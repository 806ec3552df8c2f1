#!/usr/bin/env python3
"""Downloads, hashing and unpacking of a large part against the standard tools,
in one run, as ratios (ours / theirs) of wall time, and peak memory of each.

  bench/qvpm_fileman/run_bench.py --build build/native [--wine] [--mb 200] [--files 5000]

The part (half text, half random files) is packed with qvrepo and served on
127.0.0.1 by the test package server. With --wine the Windows build's qvfetch.exe
runs under scripts/wine-run (the reference tools stay native).
"""

import argparse
import os
import shlex
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "lib"))
from pkgserver import PackageServer  # noqa: E402


def measure(commands, stdout_path=None):
    """Runs a pipeline; returns (seconds, peak resident MiB of its biggest process).
    Each process runs under /usr/bin/time so that its peak is its own, not that of
    the forked Python interpreter."""
    start = time.perf_counter()
    procs, previous, reports = [], None, []
    out = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
    for i, argv in enumerate(commands):
        last = i == len(commands) - 1
        report = f"{stdout_path or '/tmp/qvbench/x'}.{i}.rss"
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


def make_tree(folder, megabytes, files):
    size = megabytes * 1024 * 1024 // files
    words = b"the quick brown fox jumps over the lazy dog and packs its archive "
    for i in range(files):
        sub = os.path.join(folder, f"d{i % 50:02d}")
        os.makedirs(sub, exist_ok=True)
        data = os.urandom(size) if i % 2 else (words * (size // len(words) + 1))[:size]
        with open(os.path.join(sub, f"f{i:05d}.{'bin' if i % 2 else 'txt'}"), "wb") as f:
            f.write(data)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--wine", action="store_true")
    ap.add_argument("--mb", type=int, default=200)
    ap.add_argument("--files", type=int, default=5000)
    ap.add_argument("--work", default="/tmp/qvbench")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    work = args.work
    key = os.path.join(ROOT, "tests", "fixtures", "deploy", "cipher.key")
    ext = ".exe" if args.wine else ""
    wine = shlex.split(f"{ROOT}/scripts/wine-run --state {build}/wine") if args.wine else []
    host = (lambda p: "Z:" + p.replace("/", "\\")) if args.wine else (lambda p: p)
    qvfetch = wine + [os.path.join(build, "tests", "qvfetch" + ext)]

    tree, parts = os.path.join(work, "tree"), os.path.join(work, "parts")
    if not os.path.isdir(tree):
        make_tree(tree, args.mb, args.files)
    os.makedirs(parts, exist_ok=True)
    filt = os.path.join(work, "rc4_filter")
    subprocess.run(["gcc", "-O2", "-o", filt, os.path.join(HERE, "rc4_filter.c"), "-lgcrypt"], check=True)
    qvrepo = [os.path.join(build, "bin", "qvrepo" + ext)] if not args.wine else wine + [os.path.join(build, "bin", "qvrepo.exe")]
    sha1 = subprocess.run(qvrepo + ["pack", host(tree), host(parts)], check=True,
                          capture_output=True, text=True).stdout.strip()
    plain = os.path.join(work, "plain.zip")
    with open(os.path.join(parts, sha1), "rb") as src, open(plain, "wb") as dst:
        subprocess.run([filt, key, sha1], stdin=src, stdout=dst, check=True)

    rows = []
    with PackageServer(parts) as server:
        url = f"{server.url()}/{sha1}"
        ours = measure([qvfetch + ["file", host(os.path.join(work, "ours.zip")), url]])
        theirs = measure([["curl", "-s", url], [filt, key, sha1]], os.path.join(work, "theirs.zip"))
        rows.append(("download + decipher", "curl | rc4_filter", ours, theirs))
    rows.append(("Hashfile", "openssl sha1", measure([qvfetch + ["hash", host(plain)]]),
                 measure([["openssl", "sha1", plain]])))
    for name, argv, folder in (("bsdtar -xf", ["bsdtar", "-xf", plain, "-C"], "bsdtar"),
                               ("unzip (Info-ZIP)", ["unzip", "-q", "-o", plain, "-d"], "infozip")):
        for sub in ("ours", folder):
            shutil.rmtree(os.path.join(work, sub), ignore_errors=True)
            os.makedirs(os.path.join(work, sub))
        ours = measure([qvfetch + ["unzip", host(plain), host(os.path.join(work, "ours"))]])
        rows.append(("Unzip", name, ours, measure([argv + [os.path.join(work, folder)]])))

    print(f"{'ours':22} {'reference':20} {'ours s':>8} {'ref s':>8} {'ratio':>6} {'ours MiB':>9} {'ref MiB':>8}")
    for label, ref, (ts, tm), (rs, rm) in rows:
        print(f"{label:22} {ref:20} {ts:8.2f} {rs:8.2f} {ts / rs:6.2f} {tm:9.1f} {rm:8.1f}")


if __name__ == "__main__":
    main()
