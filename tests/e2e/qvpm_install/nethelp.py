"""Shared set-up of the HTTPS and proxy tests: the test CA and its server
certificates, the CA trusted as a user would trust a company's CA (natively
through SSL_CERT_FILE, under wine in the machine's Root store of the test
prefix), and a catalogue published into a folder that nginx serves."""
import hashlib
import os

import pytest

import qvtest
from catalog import Catalogue, make_tree
from netparts import MIRROR_NAME, Nginx, TestCA

# The host name the tests use for loopback: wine's WinHTTP checks DNS names of a
# certificate only, not its IP addresses.
HOST = "localhost"

# The words of each refusal, as the failure line carries them.
WORDS = {
    "untrusted": "the server's certificate is issued by an unknown or untrusted CA",
    "wronghost": "the server's certificate is for another host name",
    "expired": "the server's certificate has expired or is not yet valid",
    "refused": "connection refused",
    "noname": "host name not found",
    "timeout": "no connection within the time limit",
    "proxyauth": "the proxy wants authentication (",
}


def make_pki(folder):
    """Certificates for every site nginx serves: trusted ones from the test CA,
    an untrusted one from a CA nobody trusts."""
    ca, rogue = TestCA(folder / "ca"), TestCA(folder / "rogue", name="Unknown CA")
    local = ["127.0.0.1", "localhost", MIRROR_NAME]
    return ca, {
        "trusted": ca.issue("trusted", local),
        "wronghost": ca.issue("wronghost", ["other.test"]),
        "expired": ca.issue("expired", local, days=-1),
        "untrusted": rogue.issue("untrusted", local),
    }


def trust_env(ca):
    """Makes the CA trusted for the rest of the module; yields the environment
    qvpm needs for that."""
    if not qvtest.IS_WINDOWS:
        yield {"SSL_CERT_FILE": str(ca.cert)}
        return
    code, _, err = qvtest.run("ca_trust", ["add", qvtest.winpath(ca.der)])
    assert code == 0, err
    yield {}
    code, _, err = qvtest.run("ca_trust", ["remove", qvtest.winpath(ca.der)])
    assert code == 0, err


@pytest.fixture(scope="module")
def pki(tmp_path_factory):
    folder = tmp_path_factory.mktemp("pki")
    ca, sites = make_pki(folder)
    trusted = trust_env(ca)
    env = next(trusted)
    yield ca, sites, env
    next(trusted, None)


def start_mirror(tmp_path, sites):
    """A catalogue folder served by nginx on a port per certificate; the
    catalogue lists the trusted site by `host`."""
    work = tmp_path / "work"
    (work / "served").mkdir(parents=True)
    return work, Nginx(tmp_path / "nginx", work / "served", sites)


@pytest.fixture
def mirror(tmp_path, pki):
    """An nginx serving the test CA's sites: (work folder, nginx, host tree, environment)."""
    _, sites, env = pki
    work, nginx = start_mirror(tmp_path, sites)
    with nginx:
        yield work, nginx, make_tree(tmp_path / "host"), env


def catalogue(work, url, packages=("ed",), size=0):
    work.mkdir(parents=True, exist_ok=True)
    cat = Catalogue(work, url)
    cat.categories = {"tools": ("Tools", "tools.ico")}
    for pid in packages:
        cat.sections[pid] = {"name": pid.upper(), "category": "tools", "version": "1"}
        cat.parts[pid] = {f"{pid}.exe": "v1", f"{pid}.bin": os.urandom(size)}
    icons = work / "main.icons"
    icons.write_bytes(bytes(range(256)) * 8)
    cat.icons = icons
    cat.icons_sha1 = hashlib.sha1(icons.read_bytes()).hexdigest()  # its name on the mirror
    cat.publish()
    return cat


def set_meta(tree, line):
    """Puts a line into [_meta] of local.repo (creating the file)."""
    local = tree / "user" / "local.repo"
    text = local.read_text() if local.exists() else "[_meta]\n"
    local.write_text(text.replace("[_meta]\n", f"[_meta]\n{line}\n", 1))
