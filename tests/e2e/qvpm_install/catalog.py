"""A published demo catalogue for the package manager's installation tests:
parts packed and the signed catalogue written with qvrepo, served by the test
package server, and a host tree in which qvpm runs with -dest."""
import hashlib
import os
import stat

import qvtest

SEED = os.path.join(qvtest.SOURCE_DIR, "tests", "fixtures", "deploy", "repo_signing.seed")
CIPHER_KEY = os.path.join(qvtest.SOURCE_DIR, "tests", "fixtures", "deploy", "cipher.key")


def encipher(data, name):
    """What the servers store for `data` under the remote name `name`: RC4 keyed
    with the deployment's base key mixed with the name (the download deciphers it)."""
    with open(CIPHER_KEY, "rb") as f:
        base = f.read()
    raw = name.encode()
    key = bytes(base[i % len(base)] ^ raw[i % len(raw)] for i in range(min(max(len(base), len(raw)), 255)))
    state, j = list(range(256)), 0
    for i in range(256):
        j = (j + state[i] + key[i % len(key)]) & 255
        state[i], state[j] = state[j], state[i]
    out, i, j = bytearray(len(data)), 0, 0
    for n, b in enumerate(data):
        i = (i + 1) & 255
        j = (j + state[i]) & 255
        state[i], state[j] = state[j], state[i]
        out[n] = b ^ state[(state[i] + state[j]) & 255]
    return bytes(out)


def native_or_win(path):
    return qvtest.winpath(path) if qvtest.IS_WINDOWS else str(path)


def qvrepo(*args):
    code, out, err = qvtest.run_setup("qvrepo", [str(a) for a in args])
    assert code == 0, err.decode("utf-8", "replace")
    return out.decode().strip()


class Catalogue:
    """Sections of a catalogue whose parts are folders of files.

    parts: {"ed": {"ed.exe": "v1"}, "ed.docs": {...}}; sections: {"ed": {"name": ...}}.
    publish() packs every part, sets its "sha1" and writes the served folder."""

    def __init__(self, workdir, url):
        self.workdir = workdir
        self.url = url
        self.sections = {"_meta": {"sources": url}}
        self.categories = {}
        self.parts = {}
        self.served = workdir / "served"
        self.generation = 0
        self.packed = {}
        self.icons = None  # a file published as the icon database
        self.raw = {}  # section: archive bytes published as they are (named by their SHA-1)

    def publish(self):
        self.generation += 1
        parts_dir = self.workdir / "parts"
        parts_dir.mkdir(exist_ok=True)
        for section, files in self.parts.items():
            if self.packed.get(section) == files:
                continue  # unchanged content keeps its archive and digest
            self.packed[section] = dict(files)
            folder = self.workdir / f"src{self.generation}" / section
            for name, content in files.items():
                path = folder / name
                path.parent.mkdir(parents=True, exist_ok=True)
                data = content.encode() if isinstance(content, str) else content
                path.write_bytes(data)
                if data.startswith((b"#!", b"\x7fELF")):
                    path.chmod(0o755)  # the archive keeps the mode: natively the program runs
            self.sections[section]["sha1"] = qvrepo("pack", native_or_win(folder), native_or_win(parts_dir))
        for section, archive in self.raw.items():
            sha1 = hashlib.sha1(archive).hexdigest()
            (parts_dir / sha1).write_bytes(encipher(archive, sha1))
            self.sections[section]["sha1"] = sha1
        text = ""
        for cid, (name, icon) in self.categories.items():
            text += f"[_cat:{cid}]\nname = {name}\nicon = {icon}\n"
        for section, keys in self.sections.items():
            text += f"[{section}]\n" + "".join(f"{k} = {v}\n" for k, v in keys.items())
        catalogue = self.workdir / "main.repo"
        catalogue.write_text(text)
        self.served.mkdir(exist_ok=True)
        icons = ["--icons", native_or_win(self.icons)] if self.icons else []
        qvrepo("publish", native_or_win(catalogue), native_or_win(parts_dir), native_or_win(self.served),
               "--seed", native_or_win(SEED), *icons)
        return {s: k.get("sha1", "") for s, k in self.sections.items()}


def make_tree(root):
    """A host folder with vxmain.ini and its user folder."""
    (root / "user").mkdir(parents=True)
    (root / "vxmain.ini").write_text("[Configuration]\nLanguage=rus\n")
    (root / "user" / "user_assoc.ini").write_bytes("[Associations]\n".encode("utf-16"))
    return root


def recorder(path, log):
    """Natively: an executable script at `path` appending its arguments to `log`."""
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(f'#!/bin/sh\nprintf "%s %s\\n" "$(basename "$0")" "$*" >> "{log}"\n')
    path.chmod(path.stat().st_mode | stat.S_IXUSR)


def qvpm(tree, *args, timeout=120, env=None):
    code, out, err = qvtest.run("qvpm", list(args) + ["-dest", native_or_win(tree)], timeout=timeout, env=env)
    return code, out.decode("utf-8", "replace"), err.decode("utf-8", "replace")


def read_utf16(path):
    return path.read_bytes().decode("utf-16")


def file_states(root):
    """Every file below root with its content, for before/after comparisons."""
    found = {}
    for folder, _, files in os.walk(root):
        for name in files:
            full = os.path.join(folder, name)
            with open(full, "rb") as f:
                found[os.path.relpath(full, root)] = f.read()
    return found


def served_catalogue(cat):
    """The catalogue text that the served archive holds."""
    out = cat.workdir / "served.repo"
    code, stdout, _ = qvtest.run("qvcatsign", ["read", native_or_win(cat.served), native_or_win(out)])
    assert code == 0, stdout
    return out.read_text()


def sign_served(cat, text, second_signature=True):
    """Serves `text` as the catalogue, signed with the test key; without the
    second signature the archive is in the format of older publications."""
    source = cat.workdir / "resigned.repo"
    source.write_text(text)
    args = ["write", native_or_win(source), native_or_win(cat.served), native_or_win(SEED)]
    code, stdout, _ = qvtest.run("qvcatsign", args + ([] if second_signature else ["--no-sig2"]))
    assert code == 0, stdout
