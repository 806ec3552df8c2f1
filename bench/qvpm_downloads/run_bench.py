#!/usr/bin/env python3
"""Downloads over a slow, far-away link, in one run, as ratios.

  bench/qvpm_downloads/run_bench.py --build build/native [--wine] [--rate-mb 8] [--delay-ms 80] [--runs 2]

The bench serves everything from a loopback server of its own (the test
package server with a rate limit per connection and a fixed delay before each
answer, like a mirror far away) and measures:

  1. `qvpm -i` of 16 packages of 4 MB with parallel_downloads = 4 against the
     same with 1, and against `curl --parallel --parallel-max 4` fetching the
     same 16 files through the same server (goals: at most 0.35 of one at a
     time, at most 1.2 of curl);
  2. `qvpm -i` of a 64 MB package whose transfer breaks once at 60 %: the body
     bytes served in all, as a share of the archive (goal: at most 1.1);
  3. `qvpm -i` of a 24 MB package killed when half of its archive has arrived,
     then run again: the body bytes served to both runs, as a share of the
     archive (goal: at most 1.1);
  4. `qvpm -u` against an unchanged 8 MB catalogue: the bytes on the wire
     (requests, headers and bodies; goal: under 2 KB) and the time against a
     full refresh of the same catalogue (goal: at most 0.3).

With --wine the Windows build's qvpm runs under scripts/wine-run (curl and the
server stay native). The programs run as shipped: stripped of their debug
information (a build's qvpm.exe carries some 40 MB of it, which wine reads at
every start; the released one does not). Times are the best of --runs.
"""

import argparse
import base64
import importlib.util
import os
import pathlib
import random
import re
import subprocess
import sys
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "qvpm_install"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "lib"))
sys.path.insert(0, os.path.join(ROOT, "bench", "qvpm_listing"))
_spec = importlib.util.spec_from_file_location("fileman_bench", os.path.join(ROOT, "bench", "qvpm_fileman", "run_bench.py"))
fileman_bench = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(fileman_bench)
import gen_catalogue  # noqa: E402
from catalog import make_tree  # noqa: E402
from pkgserver import PackageServer  # noqa: E402

SEED = os.path.join(ROOT, "tests", "fixtures", "deploy", "repo_signing.seed")
MB = 1 << 20


class Bench:
    def __init__(self, args):
        self.args = args
        self.work = args.work
        self.programs = fileman_bench.Programs(args.build, args.wine, shipped=os.path.join(args.work, "shipped"))
        self.host = self.programs.host

    def qvrepo(self, *args):
        return subprocess.run(self.programs.argv("bin", "qvrepo", *args), check=True, capture_output=True,
                              text=True).stdout.strip()

    def qvpm(self, tree, *args):
        """Runs qvpm on a host tree; returns the seconds it took."""
        argv = self.programs.argv("bin", "qvpm", *args, "-dest", self.host(str(tree)))
        start = time.perf_counter()
        done = subprocess.run(argv, capture_output=True)
        seconds = time.perf_counter() - start
        assert done.returncode == 0, (args, done.stdout.decode(errors="replace")[-2000:],
                                      done.stderr.decode(errors="replace")[-2000:])
        return seconds

    def pack(self, name, files):
        """Packs a folder of `files` ({name: bytes}) into work/parts; its SHA-1."""
        folder = os.path.join(self.work, "src", name)
        for file, data in files.items():
            os.makedirs(os.path.dirname(os.path.join(folder, file)) or folder, exist_ok=True)
            with open(os.path.join(folder, file), "wb") as f:
                f.write(data)
        return self.qvrepo("pack", self.host(folder), self.host(os.path.join(self.work, "parts")))

    def publish(self, text, served):
        catalogue = os.path.join(self.work, "main.repo")
        with open(catalogue, "w", newline="\n") as f:
            f.write(text)
        self.qvrepo("publish", self.host(catalogue), self.host(os.path.join(self.work, "parts")),
                    self.host(served), "--seed", self.host(SEED))

    def fresh_tree(self, name, url, parallel=None):
        tree = os.path.join(self.work, name)
        subprocess.run(["rm", "-rf", tree], check=True)
        make_tree(pathlib.Path(tree))
        self.qvpm(tree, "-u", url)
        if parallel is not None:
            local = os.path.join(tree, "user", "local.repo")
            text = open(local).read().replace("[_meta]\n", f"[_meta]\nparallel_downloads = {parallel}\n", 1)
            open(local, "w").write(text)
        return tree


def root_package(pid, sha1, closes=True):
    """A package of files below the host's folder. Without `closes` it names no
    program to close ("kill" naming no package), so that the half-second wait
    of closing programs before each installation does not hide the transfers."""
    kill = "" if closes else "kill = -\n"
    return f"[{pid}]\nname = {pid}\ncategory = root\ntype = root\npath = {pid}\nversion = 1\nsha1 = {sha1}\n{kill}"


def parallel_install(bench, server, served):
    ids = [f"p{i:02d}" for i in range(16)]
    shas = {pid: bench.pack(pid, {"data.bin": os.urandom(4 * MB)}) for pid in ids}
    closing = [f"c{i:02d}" for i in range(16)]
    bench.publish(f"[_meta]\nsources = {server.url()}\n" + "".join(root_package(p, shas[p], False) for p in ids) +
                  "".join(root_package(c, shas[p]) for c, p in zip(closing, ids)), served)
    best = {}
    for n in (4, 1):
        # The same archives in packages that close their program first.
        tree = bench.fresh_tree(f"closing{n}", server.url(), parallel=n)
        best[f"closing{n}"] = bench.qvpm(tree, "-i", *closing)
    for n in (4, 1):
        times = []
        for _ in range(bench.args.runs):
            tree = bench.fresh_tree(f"host{n}", server.url(), parallel=n)
            times.append(bench.qvpm(tree, "-i", *ids))
            assert all(os.path.getsize(os.path.join(tree, p, "data.bin")) == 4 * MB for p in ids)
        best[n] = min(times)
    out = fileman_bench.fresh_folder(os.path.join(bench.work, "curl"))
    argv = ["curl", "--parallel", "--parallel-max", "4", "-s", "--fail"]
    for pid in ids:
        argv += ["-o", os.path.join(out, pid), f"{server.url()}/{shas[pid]}"]
    curl = []
    for _ in range(bench.args.runs):
        start = time.perf_counter()
        subprocess.run(argv, check=True, stderr=subprocess.DEVNULL)
        curl.append(time.perf_counter() - start)
    best["curl"] = min(curl)
    print(f"16 x 4 MB, -i        N=4 {best[4]:6.2f} s   N=1 {best[1]:6.2f} s   curl --parallel-max 4 "
          f"{best['curl']:6.2f} s")
    print(f"   N=4 / N=1   {best[4] / best[1]:5.2f}   (goal <= 0.35)")
    print(f"   N=4 / curl  {best[4] / best['curl']:5.2f}   (goal <= 1.2)")
    print(f"   packages that close their program (0.5 s wait each): N=4 {best['closing4']:6.2f} s, "
          f"N=1 {best['closing1']:6.2f} s, ratio {best['closing4'] / best['closing1']:5.2f}")


def broken_transfer(bench, server, served):
    sha1 = bench.pack("big", {"big.bin": os.urandom(64 * MB)})
    bench.publish(f"[_meta]\nsources = {server.url()}\n" + root_package("big", sha1), served)
    size = os.path.getsize(os.path.join(served, sha1))
    tree = bench.fresh_tree("hostbig", server.url())
    server.fault(sha1, "cut", at=0.6, times=1)
    before = server.body_bytes
    seconds = bench.qvpm(tree, "-i", "big")
    served_bytes = server.body_bytes - before
    server.clear_faults()
    ranges = [e["range"] for e in server.log if e["path"].endswith(sha1)]
    assert os.path.getsize(os.path.join(tree, "big", "big.bin")) == 64 * MB
    print(f"64 MB broken at 60 %: {served_bytes / MB:.1f} MiB served for a {size / MB:.1f} MiB archive "
          f"in {seconds:.2f} s, requests' ranges {ranges}")
    print(f"   served / size  {served_bytes / size:5.3f}   (goal <= 1.1)")


def killed_transfer(bench, server, served):
    sha1 = bench.pack("kept", {"big.bin": os.urandom(24 * MB)})
    bench.publish(f"[_meta]\nsources = {server.url()}\n" + root_package("kept", sha1), served)
    size = os.path.getsize(os.path.join(served, sha1))
    tree = bench.fresh_tree("hostkept", server.url())
    partial = os.path.join(tree, "user", "partial", sha1)
    before = server.body_bytes
    proc = subprocess.Popen(bench.programs.argv("bin", "qvpm", "-i", "kept", "-dest", bench.host(tree)),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = time.monotonic() + 300
    while proc.poll() is None and time.monotonic() < end and not (
            os.path.exists(partial) and os.path.getsize(partial) >= size // 2):
        time.sleep(0.01)
    proc.kill()
    proc.wait()
    kept = os.path.getsize(partial) if os.path.exists(partial) else 0
    seconds = bench.qvpm(tree, "-i", "kept")
    served_bytes = server.body_bytes - before
    ranges = [e["range"] for e in server.log if e["path"].endswith(sha1)]
    assert os.path.getsize(os.path.join(tree, "kept", "big.bin")) == 24 * MB
    print(f"24 MB killed at {kept / size:.0%}, then run again: {served_bytes / MB:.1f} MiB served for a "
          f"{size / MB:.1f} MiB archive, the second run {seconds:.2f} s, requests' ranges {ranges}")
    print(f"   served / size  {served_bytes / size:5.3f}   (goal <= 1.1)")


def catalogue_text(url, megabytes, random_key=False):
    """A catalogue from the listing bench's generator whose text (or, with
    `random_key`, whose compressed form: each package carries a key of random
    base64, as a signature would be) is about `megabytes` MiB."""
    def text_of(packages):
        text = gen_catalogue.generate(packages, packages // 2, 5)
        text = re.sub(r"(?m)^sha1 = .*\n", "", text)  # nothing to fetch: only the catalogue matters
        if random_key:
            rng = random.Random(9)
            text = re.sub(r"(?m)^(assoc_f4 = .*)$",
                          lambda m: m.group(1) + "\nsignature = " + base64.b64encode(rng.randbytes(150)).decode(),
                          text)
        return re.sub(r"\[_meta\]\nsources = .*\n", f"[_meta]\nsources = {url}\n", text)

    def size(text):
        return len(zlib.compress(text.encode(), 6)) if random_key else len(text.encode())

    packages = int(1000 * megabytes * MB / size(text_of(1000)))
    return text_of(packages)


def refresh_row(bench, server, served, text, label):
    bench.publish(text, served)
    tree = bench.fresh_tree("hostcat", server.url())
    bench.qvpm(tree, "-u")  # the catalogue's own source list, remembered
    local = os.path.join(tree, "user", "local.repo")
    remembered = open(local).read()
    # Without what was remembered the same update downloads in full.
    forgotten = re.sub(r"(?m)^repo_(etag|last_modified) = .*\n", "", remembered)
    full, conditional, wire = [], [], []
    for _ in range(bench.args.runs):
        open(local, "w").write(forgotten)
        full.append(bench.qvpm(tree, "-u"))
        before = server.wire_bytes
        conditional.append(bench.qvpm(tree, "-u"))
        wire.append(server.wire_bytes - before)
        assert server.log[-1]["status"] == 304
    loading = min(bench.qvpm(tree, "-pi", "p00000") for _ in range(bench.args.runs))
    archive = os.path.getsize(os.path.join(served, "repo"))
    print(f"-u, {label}: {len(text.encode()) / MB:.1f} MiB catalogue, {archive / MB:.1f} MiB signed archive: "
          f"full {min(full):.2f} s, unchanged {min(conditional):.2f} s")
    print(f"   bytes on the wire {max(wire):5d}   (goal < 2048)")
    print(f"   unchanged / full  {min(conditional) / min(full):5.2f}   (goal <= 0.3)")
    print(f"   loading main.repo alone (qvpm -pi, which every -u does after either answer): {loading:.2f} s, "
          f"{loading / min(full):.2f} of the full refresh")


def conditional_refresh(bench, server, served):
    refresh_row(bench, server, served, catalogue_text(server.url(), 8), "8 MiB of text")
    refresh_row(bench, server, served, catalogue_text(server.url(), 8, random_key=True), "8 MiB to transfer")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", required=True)
    ap.add_argument("--wine", action="store_true")
    ap.add_argument("--rate-mb", type=float, default=8)
    ap.add_argument("--delay-ms", type=float, default=80)
    ap.add_argument("--runs", type=int, default=2)
    ap.add_argument("--work", default="/tmp/qvbench-downloads")
    ap.add_argument("--steps", default="parallel,resume,kill,refresh")
    args = ap.parse_args()
    args.work = os.path.abspath(args.work)
    fileman_bench.fresh_folder(args.work)
    bench = Bench(args)
    mode = "wine" if args.wine else "native"
    print(f"{mode}: {args.rate_mb:g} MB/s per connection, {args.delay_ms:g} ms before each answer")
    with bench.programs.session():
        steps = {"parallel": parallel_install, "resume": broken_transfer, "kill": killed_transfer,
                 "refresh": conditional_refresh}
        for step in (steps[name] for name in args.steps.split(",")):
            served = fileman_bench.fresh_folder(os.path.join(args.work, "served"))
            fileman_bench.fresh_folder(os.path.join(args.work, "parts"))
            with PackageServer(served, rate=args.rate_mb * 1e6, first_byte_delay=args.delay_ms / 1000) as server:
                step(bench, server, served)


if __name__ == "__main__":
    main()
