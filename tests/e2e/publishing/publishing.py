"""Helpers of the publishing tests: the README's marked blocks, a work folder in
which `qvrepo` is a command (the native program, or qvrepo.exe through wine),
and running qvrepo and qvpm there."""
import os
import re
import stat
import subprocess

import qvtest

README = os.path.join(qvtest.SOURCE_DIR, "README.md")
TEST_SEED = os.path.join(qvtest.SOURCE_DIR, "tests", "fixtures", "deploy", "repo_signing.seed")

# A block the tests run: an HTML comment naming it right before a fenced block.
_BLOCK = re.compile(r"^<!-- qvtest: (\w+) -->\n```(\w+)\n(.*?)^```$", re.M | re.S)


def readme_blocks(path=README):
    """{name: (language, text)} of the README's marked blocks."""
    with open(path, encoding="utf-8") as f:
        return {name: (lang, text) for name, lang, text in _BLOCK.findall(f.read())}


def command_folder(folder):
    """A folder holding a `qvrepo` command for shell blocks. Under wine its
    output loses the CR of wine's line ends, as a shell on Windows would not
    see them either."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "qvrepo")
    argv = " ".join(f"'{a}'" for a in qvtest.command("qvrepo"))
    with open(path, "w") as f:
        f.write(f"#!/usr/bin/env bash\nset -o pipefail\n{argv} \"$@\" | tr -d '\\r'\n")
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
    return folder


def run_shell(text, cwd, commands):
    """Runs a shell block with `qvrepo` on PATH and QV the sources' folder;
    stops at the first failing command. Returns (code, stdout, stderr) as text."""
    env = dict(os.environ, PATH=commands + os.pathsep + os.environ["PATH"], QV=qvtest.SOURCE_DIR)
    done = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", text], cwd=cwd, env=env, capture_output=True,
                          timeout=300)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


def qvrepo(args, cwd):
    code, out, err = qvtest.run("qvrepo", args, cwd=cwd)
    return code, out.decode("utf-8", "replace").replace("\r", ""), err.decode("utf-8", "replace").replace("\r", "")


def qvpm_dest(tree, *args):
    """qvpm on a prepared host tree (-dest)."""
    target = qvtest.winpath(tree) if qvtest.IS_WINDOWS else str(tree)
    code, out, err = qvtest.run("qvpm", list(args) + ["-dest", target])
    return code, out.decode("utf-8", "replace").replace("\r", ""), err.decode("utf-8", "replace").replace("\r", "")
