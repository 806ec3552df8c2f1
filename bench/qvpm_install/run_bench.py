#!/usr/bin/env python3
"""Installation of one large package by `qvpm -i` against the standard tools
doing the same work, in one run, as ratios (ours / theirs) of wall time, and
peak memory of each.

  bench/qvpm_install/run_bench.py --build build/native [--wine] [--mb 200] [--files 5000] [--runs 3]
                                  [--baseline other-build]

The package (the test tree of bench/qvpm_fileman: half text, half random files)
is packed and published with qvrepo and served on 127.0.0.1 by the test package
server. A fresh host tree gets the catalogue through `qvpm -dest <tree> -u <url>`
outside the timing; then `qvpm -dest <tree> -i big` is timed. The reference is
`curl -s URL | rc4_filter | tee archive | sha1sum` followed by
`bsdtar -xf archive -C folder`. With --runs N every measurement is repeated and
the best time of each side is shown (with the peak memory of that run). With
--wine the Windows build's programs run under scripts/wine-run (the reference
tools stay native), and a Windows floor joins the reference: floor_unzip.exe
(beside this script, built on the spot with the same toolchain and zlib) writes
the deciphered archive's files one by one with CreateFileW/WriteFile/CloseHandle
under wine, after the same native download pipeline. The figure that counts
there is `qvpm -i` / (download + floor). With --baseline, the qvpm of another
build folder (an older version built apart) installs the same package in the
same run, and its row gives the ratio of this build against it; both then
also time an update: `qvpm -i` over the installed package once the catalogue
names a second version whose every file changed (the old files are put aside
and the new ones moved in over an existing folder).
"""

import importlib.util
import os
import pathlib
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "qvpm_install"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "lib"))
# The fileman bench by its path: both scripts are called run_bench.
_spec = importlib.util.spec_from_file_location("fileman_bench", os.path.join(ROOT, "bench", "qvpm_fileman", "run_bench.py"))
fileman_bench = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(fileman_bench)
from catalog import make_tree as make_host_tree  # noqa: E402
from pkgserver import PackageServer  # noqa: E402

SEED = os.path.join(ROOT, "tests", "fixtures", "deploy", "repo_signing.seed")
PACKAGE = "big"


def publish(programs, work, parts, sha1, url, served, version=1):
    """The signed catalogue of one package of type "root" (unpacked below the
    host's folder, no button and no host action to run) into `served`."""
    catalogue = os.path.join(work, "install.repo")
    with open(catalogue, "w") as f:
        f.write(f"[_meta]\nsources = {url}\n"
                f"[{PACKAGE}]\nname = Big\ncategory = root\ntype = root\npath = {PACKAGE}\nversion = {version}\n"
                f"sha1 = {sha1}\n")
    host = programs.host
    subprocess.run(programs.argv("bin", "qvrepo", "publish", host(catalogue), host(parts), host(served),
                                 "--seed", host(SEED)), check=True, capture_output=True)


def count_files(folder):
    return sum(len(files) for _, _, files in os.walk(folder))


def fresh_host(programs, work):
    """A new host tree, and the command line of `programs`' qvpm working on it."""
    tree = os.path.join(work, "host")
    subprocess.run(["rm", "-rf", tree], check=True)
    make_host_tree(pathlib.Path(tree))
    return tree, lambda *a: programs.argv("bin", "qvpm", *a, "-dest", programs.host(tree))


def ours_once(programs, work, url, files):
    """`qvpm -i` on a fresh host tree whose catalogue is already loaded."""
    tree, qvpm = fresh_host(programs, work)
    subprocess.run(qvpm("-u", url), check=True, capture_output=True)
    result = fileman_bench.measure([qvpm("-i", PACKAGE)], rss_dir=work)
    assert count_files(os.path.join(tree, PACKAGE)) == files, "the package was not installed whole"
    return result


def second_version(programs, work, tree, parts):
    """The part's second version, packed beside the first: every file of the
    tree one byte longer. Returns its SHA-1."""
    newer = os.path.join(work, "tree2")
    if not os.path.isdir(newer):
        shutil.copytree(tree, newer)
        for folder, _, names in os.walk(newer):
            for name in names:
                with open(os.path.join(folder, name), "ab") as f:
                    f.write(b"2")
    return subprocess.run(programs.argv("bin", "qvrepo", "pack", programs.host(newer), programs.host(parts)),
                          check=True, capture_output=True, text=True).stdout.strip()


def update_once(programs, publisher, work, server, parts, versions, files):
    """`qvpm -i` of the second version over an installation of the first; the
    catalogues are published with the programs of `publisher`."""
    tree, qvpm = fresh_host(programs, work)
    served = server.root
    publish(publisher, work, parts, versions[0], server.url(), served, version=1)
    subprocess.run(qvpm("-u", server.url()), check=True, capture_output=True)
    subprocess.run(qvpm("-i", PACKAGE), check=True, capture_output=True)
    publish(publisher, work, parts, versions[1], server.url(), served, version=2)
    subprocess.run(qvpm("-u", server.url()), check=True, capture_output=True)
    result = fileman_bench.measure([qvpm("-i", PACKAGE)], rss_dir=work)
    installed = os.path.join(tree, PACKAGE)
    assert count_files(installed) == files, "the update did not leave the package whole"
    with open(os.path.join(installed, "d00", "f00000.txt"), "rb") as f:
        assert f.read().endswith(b"2"), "the update did not bring the second version"
    return result


def theirs_once(work, filt, url, sha1, files):
    archive = os.path.join(work, "reference.zip")
    folder = fileman_bench.fresh_folder(os.path.join(work, "reference"))
    download = fileman_bench.measure([["curl", "-s", f"{url}/{sha1}"], [filt, fileman_bench.KEY, sha1],
                                      ["tee", archive], ["sha1sum"]], rss_dir=work)
    unpack = fileman_bench.measure([["bsdtar", "-xf", archive, "-C", folder]], rss_dir=work)
    assert count_files(folder) == files
    return fileman_bench.combine(download, unpack)


def baseline_argument():
    """--baseline <build folder>, taken out of the arguments the shared parser reads."""
    if "--baseline" not in sys.argv:
        return None
    at = sys.argv.index("--baseline")
    folder = sys.argv[at + 1]
    del sys.argv[at:at + 2]
    return folder


def build_floor(work):
    """floor_unzip.exe, with the toolchain and the static zlib qvpm.exe links."""
    exe = os.path.join(work, "floor_unzip.exe")
    subprocess.run(["x86_64-w64-mingw32-gcc-posix", "-O2", "-municode", "-static", "-o", exe,
                    os.path.join(HERE, "floor_unzip.c"), "-lz"], check=True)
    return exe


def floor_once(programs, work, floor, plain, files):
    """The floor's unpacking alone, under wine."""
    folder = fileman_bench.fresh_folder(os.path.join(work, "floor"))
    result = fileman_bench.measure([programs.runner + [floor, programs.host(plain), programs.host(folder)]],
                                   rss_dir=work)
    assert count_files(folder) == files, "the floor did not write every file"
    return result


def download_once(work, filt, url, sha1):
    archive = os.path.join(work, "reference.zip")
    return fileman_bench.measure([["curl", "-s", f"{url}/{sha1}"], [filt, fileman_bench.KEY, sha1],
                                  ["tee", archive], ["sha1sum"]], rss_dir=work)


def main():
    baseline = baseline_argument()
    args = fileman_bench.arguments(__doc__)
    os.makedirs(args.work, exist_ok=True)
    programs = fileman_bench.Programs(args.build, args.wine)
    with programs.session():
        filt = fileman_bench.build_filter(args.work)
        tree, parts, sha1 = fileman_bench.prepare_part(programs, args.work, args.mb, args.files)
        served = fileman_bench.fresh_folder(os.path.join(args.work, "served"))
        with PackageServer(served) as server:
            publish(programs, args.work, parts, sha1, server.url(), served)
            floor = build_floor(args.work) if args.wine else None
            plain = os.path.join(args.work, "reference.zip")  # what the download pipeline leaves
            older = fileman_bench.Programs(baseline, args.wine) if baseline else None
            if older:
                older.state, older.runner = programs.state, programs.runner  # one wine session for both
                versions = (sha1, second_version(programs, args.work, tree, parts))
            ours, theirs, floors, before, updates, updates_before = [], [], [], [], [], []
            for _ in range(args.runs):
                ours.append(ours_once(programs, args.work, server.url(), args.files))
                theirs.append(theirs_once(args.work, filt, server.url(), sha1, args.files))
                if floor:
                    floors.append(fileman_bench.combine(download_once(args.work, filt, server.url(), sha1),
                                                        floor_once(programs, args.work, floor, plain, args.files)))
                if older:
                    before.append(ours_once(older, args.work, server.url(), args.files))
                    updates.append(update_once(programs, programs, args.work, server, parts, versions, args.files))
                    updates_before.append(update_once(older, programs, args.work, server, parts, versions, args.files))
    rows = [("qvpm -i", "curl|rc4|tee|sha1sum; bsdtar -xf", fileman_bench.best(ours), fileman_bench.best(theirs))]
    if floors:
        rows.append(("qvpm -i", "curl|rc4|tee|sha1sum; floor_unzip", fileman_bench.best(ours),
                     fileman_bench.best(floors)))
    if older:
        rows.append(("qvpm -i", "qvpm -i of " + baseline, fileman_bench.best(ours), fileman_bench.best(before)))
        rows.append(("qvpm -i (update)", "the same of " + baseline, fileman_bench.best(updates),
                     fileman_bench.best(updates_before)))
    print(f"{args.mb} MB in {args.files} files, best of {args.runs}")
    fileman_bench.print_rows(rows)


if __name__ == "__main__":
    main()
