"""Runs inside a private mount namespace (unshare -m): a small tmpfs is mounted,
a prepared host tree copied onto it, the disk filled to a given free space, and
an update run; then the space is freed and the update run again. Prints what
each run left as JSON: exit code, output, the package's files and the record."""
import hashlib
import json
import os
import shutil
import subprocess
import sys


def snapshot(tree, code, out):
    folder = os.path.join(tree, "soft", "tools", "ed")
    files = {}
    for d, _, names in os.walk(folder):
        for name in names:
            with open(os.path.join(d, name), "rb") as f:
                files[os.path.relpath(os.path.join(d, name), folder)] = hashlib.sha1(f.read()).hexdigest()
    with open(os.path.join(tree, "user", "local.repo"), encoding="utf-8", errors="replace") as f:
        record = f.read()
    return {"code": code, "out": out, "files": files, "record": record}


def fill(mount, free):
    """Leaves about `free` bytes free on the file system at `mount`."""
    st = os.statvfs(mount)
    size = st.f_bavail * st.f_frsize - free
    with open(os.path.join(mount, "filler"), "wb") as f:
        chunk = b"\0" * 65536
        while size > 0:
            try:
                f.write(chunk[:min(size, len(chunk))])
                f.flush()
            except OSError:
                break
            size -= len(chunk)


def run(qvpm, tree, env):
    proc = subprocess.run([qvpm, "-i", "ed", "-dest", tree], capture_output=True, env=env, timeout=300)
    return proc.returncode, (proc.stdout + proc.stderr).decode("utf-8", "replace")


def main():
    job = json.loads(sys.argv[1])
    mount = job["mount"]
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % job["size"], "tmpfs", mount], check=True)
    tree = os.path.join(mount, "host")
    shutil.copytree(job["template"], tree, symlinks=True)
    env = dict(os.environ)
    temp = os.path.join(mount, "tmp") if job["archives_on_disk"] else job["temp_elsewhere"]
    os.makedirs(temp, exist_ok=True)
    env["TMPDIR"] = temp
    fill(mount, job["free"])
    first = snapshot(tree, *run(job["qvpm"], tree, env))
    os.remove(os.path.join(mount, "filler"))
    again = snapshot(tree, *run(job["qvpm"], tree, env))
    print(json.dumps({"first": first, "again": again}))


main()
