"""The package manager's demo under wine: publishes a demo catalogue with
qvrepo, serves it on 127.0.0.1, starts the stand-in host and runs qvpm as a
user would, printing what changed in the host's files after each step.
Started by scripts/demo with QV_BIN_DIR, QV_WINE and QV_PLATFORM set."""
import difflib
import os
import shutil
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path[:0] = [str(ROOT / "tests" / "e2e" / "lib"), str(ROOT / "tests" / "e2e" / "qvpm_install")]

import qvtest  # noqa: E402
from catalog import Catalogue, make_tree  # noqa: E402
from pkgserver import PackageServer  # noqa: E402

WATCHED = ["vxmain.ini", "default.bar", "user/bars/tools.bar", "user/bars/docs.bar", "user/user_assoc.ini",
           "user/local.repo"]


def text_of(path):
    if not path.exists():
        return []
    data = path.read_bytes()
    text = data.decode("utf-16") if data[:2] == b"\xff\xfe" else data.decode("utf-8", "replace")
    return text.splitlines()


def snapshot(tree):
    return {name: text_of(tree / name) for name in WATCHED}


def show_changes(before, after):
    for name in WATCHED:
        diff = list(difflib.unified_diff(before[name], after[name], lineterm="", n=0))
        if diff:
            print(f"   --- {name}")
            for line in diff[2:]:
                if not line.startswith("@@"):
                    print("   " + line)


def demo_catalogue(work, url):
    cat = Catalogue(work, url)
    cat.categories = {"tools": ("Tools", "tools.ico"), "docs": ("Documents", "docs.ico")}
    cat.sections["notepadx"] = {"name": "NotepadX", "category": "tools", "version": "1.0",
                                "description": "a small editor", "assoc_enter": "txt,log", "assoc_f4": "txt"}
    cat.parts["notepadx"] = {"notepadx.exe": "program v1", "readme.txt": "NotepadX 1.0"}
    cat.sections["textinfo"] = {"name": "TextInfo", "category": "plugins", "type": "wdx",
                                "detect": 'EXT="TXT"', "version": "2.0"}
    cat.parts["textinfo"] = {"textinfo.wdx64": "content plug-in"}
    cat.sections["rootcfg"] = {"name": "Root files", "category": "root", "type": "root"}
    cat.parts["rootcfg"] = {"demo/wallpaper.txt": "root file"}
    cat.sections["manual"] = {"name": "Manual", "category": "docs", "version": "1"}
    cat.parts["manual"] = {"manual.exe": "viewer"}
    cat.sections["manual.ru"] = {"bar": "_", "version": "1"}
    cat.parts["manual.ru"] = {"ru/index.txt": "chapter 1"}
    return cat


def step(title, tree, host, *args):
    print(f"\n== qvpm {' '.join(args)}   ({title})")
    before = snapshot(tree)
    seen = len(host.messages())
    code, out, err = qvtest.run(str(tree / "user" / "qvpm.exe"), list(args), timeout=300)
    for line in out.decode("utf-8", "replace").splitlines():
        if line.strip(". "):
            print("   | " + line)
    print(f"   exit status {code}")
    show_changes(before, snapshot(tree))
    for message in host.messages()[seen:]:
        if message["name"] in ("command", "copydata"):
            if message["name"] == "copydata":
                data = bytes.fromhex(message.get("hex", "")).decode("utf-8-sig", "replace").replace("\0", " ").strip()
                print(f"   host received copydata {message.get('tag_text', '')} {data}")
            else:
                print(f"   host received command {message['wparam']}")
    return code


def main():
    work = Path(tempfile.mkdtemp(prefix="qvpm-demo-"))
    try:
        tree = make_tree(work / "Varnix")
        shutil.copy(qvtest.exe("qvpm"), tree / "user" / "qvpm.exe")
        bin_dir = Path(qvtest.exe("qvpm")).parent
        for pattern, place in (("RAVLIN*", "user/soft/RAVLIN"), ("pickora*", "user")):
            for found in bin_dir.glob(pattern):  # the program and its settings files
                (tree / place).mkdir(parents=True, exist_ok=True)
                shutil.copy(found, tree / place / found.name)
        (work / "pub").mkdir()
        with PackageServer(work / "pub" / "served") as server, \
                qvtest.HostSim(varnix_path=str(tree), varnix_ini=str(tree / "vxmain.ini")) as host:
            cat = demo_catalogue(work / "pub", server.url())
            cat.publish()
            print(f"published {len(cat.sections) - 1} sections on {server.url()}; host window {host.hwnd}")
            step("fetch the catalogue", tree, host, "-u", server.url())
            step("the catalogue", tree, host, "-l")
            step("install", tree, host, "-i", "notepadx", "textinfo", "rootcfg", "manual")
            step("installed", tree, host, "-li")
            cat.parts["manual.ru"] = {"ru/index.txt": "chapter 1 and 2"}
            cat.publish()
            print("\nrepublished: the sub-package manual.ru changed")
            step("what can be updated", tree, host, "-u")
            server.requests.clear()
            step("update", tree, host, "-i", "manual")
            print(f"   fetched from the server: {server.requests}")
            step("remove", tree, host, "-r", "notepadx", "textinfo", "rootcfg", "manual")
    finally:
        qvtest.cleanup()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
