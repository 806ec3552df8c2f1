"""Where staged files live: a package folder that is a mount point of its own
(a bind mount, natively and under wine) is updated whole, and a "root" package, whose folder is
the host's, creates or removes nothing beside the host's folder."""
import os
import shutil
import subprocess

import pytest

import qvtest
from catalog import file_states, native_or_win, qvpm


def can_unshare():
    try:
        return subprocess.run(["unshare", "-m", "true"], capture_output=True, timeout=30).returncode == 0
    except OSError:
        return False


@pytest.fixture
def editor(site):
    cat, server, tree = site
    cat.sections["ed"] = {"name": "Editor", "category": "tools"}
    cat.sections["ed.docs"] = {"bar": "_"}
    cat.parts = {"ed": {"ed.exe": "v1", "lib/a.dll": "a1"}, "ed.docs": {"docs/readme.txt": "docs v1"}}
    cat.publish()
    assert qvpm(tree, "-u", server.url())[0] == 0
    code, out, err = qvpm(tree, "-i", "ed")
    assert code == 0, out + err
    return cat, server, tree


def update_on_own_volume_native(folder, volume, tree, log, seen):
    """Natively, inside a private mount namespace: nothing outside sees the mount."""
    script = ('mount -t tmpfs tmpfs "$1" && cp -a "$2/." "$1/" && mount --bind "$1" "$2" && '
              '"$3" -i ed -dest "$4" > "$5" 2>&1; echo $? >> "$5"; cp -a "$2/." "$6/"')
    subprocess.run(["unshare", "-m", "sh", "-c", script, "sh", str(volume), str(folder), qvtest.exe("qvpm"),
                    str(tree), str(log), str(seen)], check=True, timeout=300)


def update_on_own_volume_wine(folder, volume, tree, log, seen):
    """Under wine the wineserver opens and renames the files, so the mount is made
    where it lives, in this namespace, on the test's own folder, and taken away after.
    Wine cannot make a junction (its reparse-point call answers "not supported"),
    so a mounted volume stands for one."""
    subprocess.run(["mount", "-t", "tmpfs", "tmpfs", str(volume)], check=True, timeout=60)
    try:
        subprocess.run(["cp", "-a", f"{folder}/.", f"{volume}/"], check=True, timeout=60)
        subprocess.run(["mount", "--bind", str(volume), str(folder)], check=True, timeout=60)
        try:
            code, out, err = qvpm(tree, "-i", "ed")
            log.write_text(out + err + f"\n{code}\n")
            subprocess.run(["cp", "-a", f"{folder}/.", f"{seen}/"], check=True, timeout=60)
        finally:
            subprocess.run(["umount", str(folder)], check=True, timeout=60)
    finally:
        subprocess.run(["umount", str(volume)], check=True, timeout=60)


def test_a_package_folder_on_a_volume_of_its_own_is_updated_whole(editor, tmp_path):
    if os.geteuid() != 0 or not can_unshare():
        pytest.skip("a mount of the test's own needs root (unshare -m failed)")
    cat, server, tree = editor
    cat.parts = {"ed": {"ed.exe": "v2", "lib/a.dll": "a2"}, "ed.docs": {"docs/readme.txt": "docs v2"}}
    sha1 = cat.publish()
    assert qvpm(tree, "-u")[0] == 0
    folder = tree / "soft" / "tools" / "ed"
    volume = tmp_path / "volume"  # another file system: a tmpfs, bound onto the package's folder
    volume.mkdir()
    seen = tmp_path / "seen"
    seen.mkdir()
    log = tmp_path / "log"
    update = update_on_own_volume_wine if qvtest.IS_WINDOWS else update_on_own_volume_native
    update(folder, volume, tree, log, seen)
    out = log.read_text()
    assert out.endswith("\n0\n") and "[OK] ed" in out, out
    files = {os.path.relpath(os.path.join(d, f), seen): open(os.path.join(d, f)).read()
             for d, _, names in os.walk(seen) for f in names}
    assert files == {"ed.exe": "v2", os.path.join("lib", "a.dll"): "a2",
                     os.path.join("docs", "readme.txt"): "docs v2"}
    local = (tree / "user" / "local.repo").read_text()
    assert f"sha1 = {sha1['ed']}" in local and f"sha1 = {sha1['ed.docs']}" in local


def test_a_root_package_touches_nothing_beside_the_host_folder(site, tmp_path):
    cat, server, tree = site
    cat.sections["_tool"] = {"name": "Tool", "category": "root", "type": "root"}
    cat.parts = {"_tool": {"tool.exe": "v1"}}
    cat.publish()
    assert qvpm(tree, "-u", server.url())[0] == 0
    beside = tree.parent / (tree.name + ".qvstage")  # a folder of the user's that happens to have this name
    (beside / "keep").mkdir(parents=True)
    (beside / "keep" / "notes.txt").write_text("mine")
    before = sorted(os.listdir(tree.parent))
    code, out, err = qvpm(tree, "-i", "_tool")
    assert code == 0, out + err
    assert sorted(os.listdir(tree.parent)) == before
    cat.parts = {"_tool": {"tool.exe": "v2"}}
    cat.publish()
    assert qvpm(tree, "-u")[0] == 0
    code, out, err = qvpm(tree, "-i", "_tool")
    assert code == 0 and (tree / "tool.exe").read_text() == "v2", out + err
    assert sorted(os.listdir(tree.parent)) == before
    assert (beside / "keep" / "notes.txt").read_text() == "mine"
    assert not [n for n in os.listdir(tree) if n.startswith(".qvpm-")]
