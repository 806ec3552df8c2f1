"""What scripts/release writes: the tree of shipped files, stripped programs with
their debug information beside them, version resources, the published catalogue
and the checksums; and the deployments it refuses before building anything."""
import hashlib
import io
import re
import zipfile

import pytest

import qvtest
from catalog import encipher
from release_run import (DEPLOY, PROGRAMS, SOURCE, SYSTEM_DLLS, files_below, pe_format, pe_imports,
                         pe_sections, read_repo, run_release, sha256sums, version_resource)

pytestmark = qvtest.windows_only

BUILT = {64: SOURCE / "build" / "release-win64" / "bin", 32: SOURCE / "build" / "release-win32" / "bin"}
# The package of each program in the catalogue.
PACKAGE_OF = {"qvpm.exe": "_qvpm", "qvpm-gui.exe": "_qvpm-gui", "pickora.exe": "pickora", "Oncue.dll": "Oncue", "RAVLIN.exe": "RAVLIN",
              "Keyloom.exe": "Keyloom"}


def published_catalogue(out, tmp_path):
    """The catalogue inside repo/repo, read back as qvpm reads it (deciphered, unzipped)."""
    archive = zipfile.ZipFile(io.BytesIO(encipher((out / "repo" / "repo").read_bytes(), "repo")))
    (tmp_path / "main.repo").write_bytes(archive.read("main.repo"))
    return read_repo(tmp_path / "main.repo")


def test_the_release_says_it_used_the_test_deployment(first_release):
    _, stdout = first_release
    said = [line for line in stdout.splitlines() if "deployment" in line]
    assert said and all(line.startswith("release: TEST deployment (tests/fixtures/deploy)") for line in said)
    assert "never give this release to users" in said[-1]


def test_the_tree_holds_the_shipped_set_as_on_a_users_machine(first_release):
    out, _ = first_release
    assert files_below(out / "tree") == sorted(list(PROGRAMS) + [
        "User/soft/RAVLIN/RAVLIN.Core.ini", "plugins/wdx/Oncue/Oncue.cfg"])
    assert (out / "tree/User/soft/RAVLIN/RAVLIN.Core.ini").read_bytes() == \
        (SOURCE / "ravlin/dist/RAVLIN.Core.ini").read_bytes()
    assert (out / "tree/plugins/wdx/Oncue/Oncue.cfg").read_bytes() == (SOURCE / "release/Oncue.cfg").read_bytes()


@pytest.mark.parametrize("program", sorted(PROGRAMS))
def test_programs_are_stripped_and_name_their_debug_information(first_release, program):
    out, stdout = first_release
    bits = PROGRAMS[program]
    name = program.split("/")[-1]
    shipped, debug, built = out / "tree" / program, out / "debug" / (name + ".debug"), BUILT[bits] / name
    shipped_sections = pe_sections(shipped, bits)
    assert not [s for s in shipped_sections if s.startswith(".debug")]
    assert ".gnu_debuglink" in shipped_sections and name.encode() + b".debug\0" in shipped.read_bytes()
    assert ".debug_info" in pe_sections(debug, bits)
    assert shipped.stat().st_size * 3 < built.stat().st_size
    # The figures of the summary: built, shipped and debug sizes.
    assert re.search(rf"^{re.escape(program)}\s+{built.stat().st_size}\s+{shipped.stat().st_size}\s+"
                     rf"{debug.stat().st_size}$", stdout, re.M)


@pytest.mark.parametrize("program", sorted(PROGRAMS))
def test_programs_have_their_machine_type_and_import_only_system_libraries(first_release, program):
    out, _ = first_release
    bits = PROGRAMS[program]
    shipped = out / "tree" / program
    assert pe_format(shipped, bits) == ("pei-x86-64" if bits == 64 else "pei-i386")
    imports = pe_imports(shipped, bits)
    assert "kernel32.dll" in imports and imports <= SYSTEM_DLLS


@pytest.mark.parametrize("program", sorted(PROGRAMS))
def test_version_resources_carry_the_catalogues_version(first_release, program, tmp_path):
    out, _ = first_release
    bits = PROGRAMS[program]
    name = program.split("/")[-1]
    values = version_resource(out / "tree" / program, bits)
    version = published_catalogue(out, tmp_path)[PACKAGE_OF[name]]["version"]
    assert values["FileVersion"] == values["ProductVersion"] == version
    assert values["fixed"] == ".".join((version.split(".") + ["0"] * 4)[:4])
    assert values["ProductName"] == name.split(".")[0] and values["OriginalFilename"] == name
    assert values["FileDescription"]


def test_qvpm_and_keyloom_print_the_version_their_resource_carries(first_release):
    out, _ = first_release
    qvpm = version_resource(out / "tree/User/qvpm.exe", 64)["FileVersion"]
    code, usage, _ = qvtest.run(str(out / "tree/User/qvpm.exe"))
    assert code == 1 and f"Quenvale \t[ {qvpm} ]".encode() in usage
    # Keyloom is 32-bit and does not run here: its usage text lies in its data.
    keyloom = version_resource(out / "tree/User/soft/Keyloom/Keyloom.exe", 32)["FileVersion"]
    assert f"Keyloom [Version {keyloom}]\n".encode() in (out / "tree/User/soft/Keyloom/Keyloom.exe").read_bytes()


def test_the_catalogue_places_each_tool_and_names_its_source(first_release, server, tmp_path):
    out, _ = first_release
    catalogue = published_catalogue(out, tmp_path)
    placed = {pid: (keys["type"], keys.get("path"), keys["exe"]) for pid, keys in catalogue.items()
              if pid != "_meta"}
    assert placed == {"_qvpm": ("root", "User", "qvpm.exe"), "pickora": ("root", "User", "pickora.exe"),
                      "_qvpm-gui": ("root", "User", "qvpm-gui.exe"),
                      "RAVLIN": ("root", r"User\soft\RAVLIN", "RAVLIN.exe"),
                      "Keyloom": ("root", r"User\soft\Keyloom", "Keyloom.exe"),
                      "Oncue": ("wdx", None, "Oncue.dll")}
    assert catalogue["Oncue"]["exclude_update"] == "Oncue.cfg"
    meta = dict(catalogue["_meta"])
    assert meta.pop("serial").isdigit()  # each publication raises it
    assert meta == {"sources": server.url()}
    for pid, keys in placed.items():
        assert (out / "repo" / catalogue[pid]["sha1"]).is_file()


def test_sha256sums_cover_everything_written(first_release):
    out, _ = first_release
    sums = sha256sums(out)
    assert sorted(sums) == [name for name in files_below(out) if name != "SHA256SUMS"]
    for name, digest in sums.items():
        assert hashlib.sha256((out / name).read_bytes()).hexdigest() == digest, name


def _write(path, data):
    path.write_bytes(data)
    return path


def test_deployments_that_do_not_fit_are_refused_before_building(tmp_path):
    cipher, public, seed = DEPLOY / "cipher.key", DEPLOY / "repo_public.key", DEPLOY / "repo_signing.seed"
    short = _write(tmp_path / "short.key", b"k" * 32)
    other_seed = _write(tmp_path / "other.seed", bytes(range(32)))
    rows = [
        (["--cipher-key", cipher], "needs --cipher-key, --public-key, --seed and --name-mask together"),
        (["--cipher-key", short, "--public-key", public, "--seed", seed, "--name-mask", "7"],
         "holds 32 bytes; it must hold exactly 255"),
        (["--cipher-key", cipher, "--public-key", public, "--seed", other_seed, "--name-mask", "7"],
         "does not sign for the public key"),
        (["--cipher-key", cipher, "--public-key", public, "--seed", seed, "--name-mask", "300"],
         "name mask must be a number from 0 to 255"),
        (["--cipher-key", cipher, "--public-key", public, "--seed", tmp_path / "none", "--name-mask", "7"],
         "signing seed: no such file"),
        (["--out"], "--out needs a value"),
        ([], "no --source: a fresh qvpm takes its package servers from the catalogue"),
        (["--source", "http://127.0.0.1:1", "--no-source"], "--no-source and --source exclude each other"),
        (["--bogus"], "unknown argument: --bogus"),
    ]
    for args, message in rows:
        code, stdout, stderr = run_release("--out", tmp_path / "out", *args, timeout=60)
        assert (code, message in stderr) == (1, True), (args, stderr)
        assert "building" not in stdout and not (tmp_path / "out").exists()


def test_a_folder_that_holds_no_release_is_left_alone(tmp_path):
    (tmp_path / "mine").mkdir()
    (tmp_path / "mine" / "notes.txt").write_text("keep")
    code, _, stderr = run_release("--out", tmp_path / "mine", timeout=60)
    assert code == 1 and "holds files that are no part of a release (notes.txt)" in stderr
    assert files_below(tmp_path / "mine") == ["notes.txt"]
