"""The user's proxy setting against a real forward proxy (tinyproxy). The
mirror's name resolves only inside the proxy's own namespace, so a transfer
that works went through the proxy; the proxy's log shows each request, HTTPS
ones as CONNECT. Without the setting the environment's proxy variables are
ignored."""
import contextlib
import re
import shutil
import struct
import subprocess
import time

import pytest

import qvtest
from catalog import Catalogue, make_tree, qvpm
from nethelp import HOST, WORDS, catalogue, mirror, pki, set_meta, start_mirror  # noqa: F401 (fixtures)
from netparts import MIRROR_NAME, DelayRelay, TinyProxy
from pkgserver import PackageServer

INTERNET_SETTINGS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections"
PROXY_VARIABLES = ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY")


def connects(proxy, port):
    return [r for r in proxy.requests() if r.startswith(f"CONNECT {MIRROR_NAME}:{port} ")]


def test_every_https_transfer_goes_through_the_named_proxy(mirror, tmp_path):
    # Only the proxy resolves the mirror's name: every request nginx logs came
    # through it. (WinHTTP may keep a tunnel for the next request, so the proxy
    # logs at least one CONNECT per run rather than one per transfer.)
    work, nginx, tree, env = mirror
    url = nginx.url("trusted", MIRROR_NAME)
    cat = catalogue(work, url, packages=("ed", "pad"))
    with TinyProxy(tmp_path / "proxy") as proxy:
        set_meta(tree, f"proxy = {proxy.url()}")
        runs = [("-u", url), ("-i", "ed", "pad"), ("-u",)]  # catalogue and icons; two archives at once; a 304
        for number, args in enumerate(runs, 1):
            code, out, err = qvpm(tree, *args, env=env)
            assert code == 0, out + err
            assert len(connects(proxy, nginx.port("trusted"))) >= number
    assert f"proxy = {proxy.url()}" in (tree / "user" / "local.repo").read_text()
    assert (tree / "soft" / "tools" / "pad" / "pad.exe").read_text() == "v1"
    # The path of each GET nginx answered (wine's WinHTTP writes the absolute
    # form inside the tunnel, "GET https://mirror.test:port/repo HTTP/1.0").
    answered = [re.search(r'"GET (?:https://[^/]+)?(/\S*) HTTP/1\.[01]" (\d+)', line).groups()
                for line in nginx.access_log()]
    names = ["/repo", f"/{cat.icons_sha1}"] + [f"/{cat.sections[p]['sha1']}" for p in ("ed", "pad")] + ["/repo"]
    assert sorted(path for path, _ in answered) == sorted(names)
    assert answered[-1] == ("/repo", "304")


def test_a_broken_transfer_through_the_proxy_is_resumed_through_it(mirror, tmp_path):
    work, nginx, tree, env = mirror
    with DelayRelay(nginx.port("trusted"), delay=0, cut_after=300 * 1024) as relay, \
            TinyProxy(tmp_path / "proxy") as proxy:
        url = f"https://{MIRROR_NAME}:{relay.port}"
        cat = catalogue(work, url, size=1024 * 1024)
        set_meta(tree, f"proxy = {proxy.url()}")
        assert qvpm(tree, "-u", url, env=env)[0] == 0
        relay.cut_next()
        code, out, err = qvpm(tree, "-i", "ed", env=env)
        assert code == 0, out + err
        assert connects(proxy, relay.port)
    archive = cat.sections["ed"]["sha1"]
    statuses = [m.group(1) for line in nginx.access_log()
                if (m := re.search(rf'"GET (?:https://[^/]+)?/{archive} HTTP/1\.[01]" (\d+)', line))]
    assert statuses == ["200", "206"]
    assert (tree / "soft" / "tools" / "ed" / "ed.exe").read_text() == "v1"


def test_plain_http_goes_through_the_named_proxy(tmp_path):
    tree = make_tree(tmp_path / "host")
    with PackageServer(tmp_path / "work" / "served") as server, TinyProxy(tmp_path / "proxy") as proxy:
        url = f"http://{MIRROR_NAME}:{server.port}"
        cat = catalogue(tmp_path / "work", url)
        set_meta(tree, f"proxy = {proxy.url()}")
        for args in (("-u", url), ("-i", "ed")):
            code, out, err = qvpm(tree, *args)
            assert code == 0, out + err
        names = ("repo", cat.icons_sha1, cat.sections["ed"]["sha1"])
        assert proxy.requests() == [f"GET {url}/{name} HTTP/1.1" for name in names]


def test_without_the_setting_proxy_variables_are_ignored(mirror, tmp_path):
    work, nginx, tree, env = mirror
    with TinyProxy(tmp_path / "proxy") as proxy:
        variables = dict(env, **{name: proxy.url() for name in PROXY_VARIABLES})
        hidden = nginx.url("trusted", MIRROR_NAME)
        catalogue(work, hidden)
        _, _, err = qvpm(tree, "-u", hidden, env=variables)
        assert f'Get "{hidden}/repo": {WORDS["noname"]} (' in err, err
        direct = nginx.url("trusted", HOST)
        catalogue(work, direct)
        code, out, err = qvpm(tree, "-u", direct, env=variables)
        assert code == 0 and (tree / "user" / "main.repo").exists(), out + err
        assert proxy.requests() == []


@contextlib.contextmanager
def system_proxy(proxy):
    """The system's proxy setting, as a user makes it: natively the variables
    (yielded for qvpm's environment); on Windows the user's Internet settings
    (an explicit proxy in DefaultConnectionSettings), removed afterwards."""
    if not qvtest.IS_WINDOWS:
        yield {"https_proxy": proxy.url()}
        return
    server = f"127.0.0.1:{proxy.port}".encode()
    # version, change counter, flags (direct | proxy), then the proxy, an empty
    # bypass list and no configuration script, each as a length and its bytes.
    blob = struct.pack("<IIII", 0x46, 1, 3, len(server)) + server + struct.pack("<II", 0, 0) + bytes(32)
    reg = qvtest.WINE + ["reg"]
    value = [INTERNET_SETTINGS, "/v", "DefaultConnectionSettings", "/f"]
    subprocess.run(reg + ["add", *value, "/t", "REG_BINARY", "/d", blob.hex()], check=True, capture_output=True)
    try:
        yield {}
    finally:
        subprocess.run(reg + ["delete", *value], check=True, capture_output=True)


def test_system_setting_takes_the_systems_proxy(mirror, tmp_path):
    work, nginx, tree, env = mirror
    url = nginx.url("trusted", MIRROR_NAME)
    catalogue(work, url)
    set_meta(tree, "proxy = system")
    with TinyProxy(tmp_path / "proxy") as proxy, system_proxy(proxy) as variables:
        code, out, err = qvpm(tree, "-u", url, env=dict(env, **variables))
        assert code == 0, out + err
        assert connects(proxy, nginx.port("trusted"))
    assert (tree / "user" / "main.repo").exists()


@pytest.mark.parametrize("scheme", [
    pytest.param("https", marks=pytest.mark.skipif(
        qvtest.IS_WINDOWS, reason="wine's WinHTTP reports a CONNECT answered with 407 as a failed handshake (12157)")),
    "http"])
def test_a_proxy_that_wants_credentials_says_so(mirror, tmp_path, scheme):
    work, nginx, tree, env = mirror
    with PackageServer(tmp_path / "plain") as server, TinyProxy(tmp_path / "proxy", ("u", "p")) as proxy:
        port = nginx.port("trusted") if scheme == "https" else server.port
        url = f"{scheme}://{MIRROR_NAME}:{port}"
        set_meta(tree, f"proxy = {proxy.url()}")
        _, _, err = qvpm(tree, "-u", url, env=env)
        line = next((x for x in err.splitlines() if x.startswith(f'Get "{url}/repo": ')), err)
        assert line.startswith(f'Get "{url}/repo": {WORDS["proxyauth"]}') and "407" in line, err


def test_an_invalid_setting_warns_once_and_connects_directly(mirror):
    work, nginx, tree, env = mirror
    url = nginx.url("trusted", HOST)
    catalogue(work, url)
    set_meta(tree, "proxy = socks5://127.0.0.1:1080")
    code, out, err = qvpm(tree, "-u", url, env=env)
    assert code == 0 and (tree / "user" / "main.repo").exists(), out + err
    warnings = [line for line in err.splitlines() if "socks5://127.0.0.1:1080" in line]
    assert warnings == ['proxy = socks5://127.0.0.1:1080: not "system" nor http://host:port; '
                        "the setting is ignored and connections are direct"]


@qvtest.windows_only
def test_the_self_update_fetches_its_archive_through_the_proxy(tmp_path):
    program = open(qvtest.exe("qvpm"), "rb").read()
    user = make_tree(tmp_path / "host") / "user"
    shutil.copy(qvtest.exe("qvpm"), user / "qvpm.exe")
    with PackageServer(tmp_path / "work" / "served") as server, TinyProxy(tmp_path / "proxy") as proxy:
        url = f"http://{MIRROR_NAME}:{server.port}"
        (tmp_path / "work").mkdir()
        cat = Catalogue(tmp_path / "work", url)
        cat.sections["_qvpm"] = {"name": "qvpm", "category": "root", "type": "root"}
        cat.parts["_qvpm"] = {"qvpm.exe": program + b"QVNEW-PROXY"}
        archive = cat.publish()["_qvpm"]
        (user / "local.repo").write_text(f"[_meta]\nsources = {url}\nproxy = {proxy.url()}\n")
        code, out, err = qvtest.run(str(user / "qvpm.exe"), ["-u"])
        assert code == 0 and "Самообновление..." in out.decode(), out + err
        assert f"GET {url}/{archive} HTTP/1.1" in proxy.requests()
        # The later stages run on by themselves: the test ends when they have.
        def done():
            return not (user / "_qvpm").exists() and "[_qvpm]" in (user / "local.repo").read_text()
        end = time.monotonic() + 90
        while not done() and time.monotonic() < end:
            time.sleep(0.25)
    assert (user / "qvpm.exe").read_bytes().endswith(b"QVNEW-PROXY")
