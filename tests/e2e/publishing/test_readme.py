"""The README's road, from keygen to a package that qvpm installed: its marked
blocks are taken from README.md and run as they stand, in a fresh work folder.
Two things are the test's own: the port (a free one instead of 8080, in every
block alike) and, natively, the console lines of the user's block (mkdir, copy,
Varnix\\User\\qvpm.exe ...) done by Python with "/" for "\\"; under wine cmd.exe
runs that block and qvpm.exe is the Windows program."""
import os
import shutil
import signal
import socket
import subprocess
import time

import pytest

import qvtest
from publishing import command_folder, readme_blocks, run_shell


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def with_port(text, port):
    return text.replace("8080", str(port))


@pytest.fixture
def work(tmp_path):
    folder = tmp_path / "work"
    folder.mkdir()
    return folder


class Served:
    """The README's serve block, started in the background and stopped by its process group."""

    def __init__(self, text, cwd, port):
        self.port = port
        self.proc = subprocess.Popen(["bash", "-c", "exec " + text.strip()], cwd=cwd, start_new_session=True,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wait_ready(self, limit=30.0):
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            assert self.proc.poll() is None, "the README's web server ended"
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return
            except OSError:
                time.sleep(0.1)
        pytest.fail("the README's web server never answered")

    def stop(self):
        os.killpg(self.proc.pid, signal.SIGTERM)
        self.proc.wait(timeout=30)


def run_user_block_natively(text, work):
    """mkdir, copy and the program lines of the console block, in order."""
    outputs = []
    for line in text.splitlines():
        words = line.split()
        if not words:
            continue
        if words[0] == "mkdir":
            os.makedirs(work / words[1].replace("\\", "/"))
        elif words[0] == "copy":
            shutil.copy(work / words[1], work / words[2].replace("\\", "/"))
        else:
            program = str(work / words[0].replace("\\", "/"))
            done = subprocess.run([program] + words[1:], cwd=work, capture_output=True, timeout=300)
            out = done.stdout.decode("utf-8", "replace")
            assert done.returncode == 0, (line, out, done.stderr.decode("utf-8", "replace"))
            outputs.append(out)
    return "".join(outputs)


def run_user_block_in_wine(text, work):
    (work / "quick.bat").write_bytes(text.replace("\n", "\r\n").encode())
    done = subprocess.run(qvtest.WINE + ["cmd", "/c", "quick.bat"], cwd=work, capture_output=True, timeout=600)
    assert done.returncode == 0, done.stderr.decode("utf-8", "replace")
    return done.stdout.decode("utf-8", "replace").replace("\r", "")


def test_the_readme_takes_a_newcomer_from_keygen_to_an_installed_package(work, tmp_path):
    blocks = readme_blocks()
    assert set(blocks) >= {"keys", "build", "publish", "serve", "user"}, sorted(blocks)
    commands = command_folder(str(tmp_path / "commands"))
    port = free_port()

    code, out, err = run_shell(blocks["keys"][1], work, commands)
    assert code == 0, err
    assert "-DQV_REPO_PUBLIC_KEY_FILE=" in out
    assert len((work / "keys" / "repo_signing.seed").read_bytes()) == 32
    assert len((work / "keys" / "cipher.key").read_bytes()) == 255
    if not qvtest.IS_WINDOWS:
        assert (work / "keys" / "repo_signing.seed").stat().st_mode & 0o777 == 0o600
    # Followed a second time, the block does not overwrite the deployment's keys.
    seed = (work / "keys" / "repo_signing.seed").read_bytes()
    code, out, err = run_shell(blocks["keys"][1], work, commands)
    assert code != 0 and "keygen does not overwrite" in err
    assert (work / "keys" / "repo_signing.seed").read_bytes() == seed

    code, out, err = run_shell(with_port(blocks["publish"][1], port), work, commands)
    assert code == 0, err
    assert "public test deployment" in err  # the README's example uses it, and qvrepo says so
    assert (work / "site" / "repo").exists() and (work / "site" / "index.html").exists()

    served = Served(with_port(blocks["serve"][1], port), work, port)
    try:
        served.wait_ready()
        shutil.copy(qvtest.exe("qvpm"), work / "qvpm.exe")
        user = with_port(blocks["user"][1], port)
        out = run_user_block_in_wine(user, work) if qvtest.IS_WINDOWS else run_user_block_natively(user, work)
    finally:
        served.stop()

    assert "hello | Hello 1.0" in out, out
    assert "[OK] hello установлен" in out, out
    package = work / "Varnix" / "soft" / "tools" / "hello"
    assert (package / "bin" / "hello.exe").read_text().strip() == "a program"
    assert (package / "docs" / "readme.txt").read_text().strip() == "read me"
    local = (work / "Varnix" / "User" / "local.repo").read_text()
    assert "[hello]" in local and "[hello.docs]" in local
    assert f"sources = http://127.0.0.1:{port}/" in local  # the catalogue's own list, carried over


def test_the_readmes_build_with_own_keys_names_what_keygen_wrote_and_what_cmake_reads():
    """The build block is not run here (a whole build): it must hand CMake the
    files the keys block writes, under the cache variables the build reads."""
    blocks = readme_blocks()
    keys, build = blocks["keys"][1], blocks["build"][1]
    with open(os.path.join(qvtest.SOURCE_DIR, "cmake", "deploy.cmake")) as f:
        deploy = f.read()
    for variable, file in (("QV_REPO_PUBLIC_KEY_FILE", "keys/repo_public.key"), ("QV_CIPHER_KEY_FILE", "keys/cipher.key"),
                           ("QV_NAME_MASK", None)):
        assert f"set({variable} " in deploy, variable
        assert f"-D{variable}=" in build, variable
        if file:
            assert f"-D{variable}=$WORK/{file}" in build and file in keys, file
