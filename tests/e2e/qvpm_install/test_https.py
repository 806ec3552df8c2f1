"""HTTPS against a real web server: nginx with certificates from a test CA that
is trusted as a company's CA would be (natively SSL_CERT_FILE, under wine the
machine's Root store). Trusted transfers work end to end; refused ones say why
in words; a slow link does not spend the connection limit on the handshake."""
import re
import subprocess

import pytest

import qvtest
from catalog import make_tree, qvpm
from nethelp import HOST, WORDS, catalogue, mirror, pki, set_meta, start_mirror  # noqa: F401 (fixtures)
from netparts import DelayRelay, free_port, full_backlog


def refusal_words(site):
    """Wine's WinHTTP reports every refused certificate as a failed handshake
    (12157) and neither the secure-failure flags nor the certificate itself, so
    there only that much can be said; Windows and curl say which check failed."""
    return "the TLS handshake failed (error 12157" if qvtest.IS_WINDOWS else WORDS[site] + " ("


def log_lines(nginx, pattern):
    return [line for line in nginx.access_log() if re.search(pattern, line)]


def test_trusted_mirror_serves_catalogue_archives_and_a_304(mirror):
    work, nginx, tree, env = mirror
    url = nginx.url("trusted", HOST)
    catalogue(work, url, packages=("ed", "pad"))
    code, out, err = qvpm(tree, "-u", url, env=env)
    assert code == 0, out + err
    assert (tree / "user" / "main.icons").read_bytes() == bytes(range(256)) * 8
    code, out, err = qvpm(tree, "-i", "ed", "pad", env=env)
    assert code == 0, out + err
    assert (tree / "soft" / "tools" / "ed" / "ed.exe").read_text() == "v1"
    assert (tree / "soft" / "tools" / "pad" / "pad.exe").read_text() == "v1"
    code, out, err = qvpm(tree, "-u", env=env)
    assert code == 0, out + err
    assert '"GET /repo HTTP/1.1" 304' in log_lines(nginx, r"/repo ")[-1]


def test_a_broken_https_transfer_is_resumed(mirror):
    work, nginx, tree, env = mirror
    with DelayRelay(nginx.port("trusted"), delay=0, cut_after=300 * 1024) as relay:
        url = f"https://{HOST}:{relay.port}"
        cat = catalogue(work, url, size=1024 * 1024)
        code, out, err = qvpm(tree, "-u", url, env=env)
        assert code == 0, out + err
        relay.cut_next()
        code, out, err = qvpm(tree, "-i", "ed", env=env)
    assert code == 0, out + err
    archive = cat.sections["ed"]["sha1"]
    assert len(log_lines(nginx, rf'"GET /{archive} HTTP/1.1" 200 ')) == 1
    assert len(log_lines(nginx, rf'"GET /{archive} HTTP/1.1" 206 ')) == 1
    assert (tree / "soft" / "tools" / "ed" / "ed.exe").read_text() == "v1"


@pytest.mark.parametrize("site", ["untrusted", "wronghost", "expired"])
def test_refused_certificates_say_why(mirror, site):
    work, nginx, tree, env = mirror
    url = nginx.url(site, HOST)
    catalogue(work, url)
    _, _, err = qvpm(tree, "-u", url, env=env)  # a failed update ends with 0, as it always did
    assert f'Get "{url}/repo": {refusal_words(site)}' in err, err
    assert log_lines(nginx, r"/repo ") == []


@pytest.mark.parametrize("case", ["refused", "noname", "timeout"])
def test_connection_failures_say_why(tmp_path, case):
    tree = make_tree(tmp_path / "host")
    with full_backlog() as unanswered:
        url = {"refused": f"https://{HOST}:{free_port()}", "noname": "https://no-such-host.test",
               "timeout": f"https://127.0.0.1:{unanswered}"}[case]
        _, _, err = qvpm(tree, "-u", url)  # without the limit the system's own (minutes) ends the run
    assert f'Get "{url}/repo": {WORDS[case]} (' in err, err


def test_slow_link_spends_the_connection_limit_on_tcp_only(mirror):
    # 300 ms each way: the TLS handshake alone takes more than a second.
    work, nginx, tree, env = mirror
    with DelayRelay(nginx.port("trusted"), delay=0.3) as relay:
        url = f"https://{HOST}:{relay.port}"
        catalogue(work, url)
        code, out, err = qvpm(tree, "-u", url, env=env)
    assert code == 0, out + err
    assert relay.connections >= 1
    assert log_lines(nginx, r'"GET /repo HTTP/1.1" 200 ')


@qvtest.native_only
def test_a_hashed_ca_folder_named_by_ssl_cert_dir_is_trusted(mirror, pki, tmp_path):
    work, nginx, tree, _ = mirror
    ca = pki[0]
    folder = tmp_path / "certs"
    folder.mkdir()
    (folder / "company.pem").write_bytes(ca.cert.read_bytes())
    subprocess.run(["openssl", "rehash", str(folder)], check=True, capture_output=True)
    url = nginx.url("trusted", HOST)
    catalogue(work, url)
    code, out, err = qvpm(tree, "-u", url, env={"SSL_CERT_DIR": str(folder)})
    assert code == 0 and (tree / "user" / "main.repo").exists(), out + err
