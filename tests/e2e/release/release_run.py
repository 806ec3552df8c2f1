"""Running scripts/release for the tests, and reading what it wrote: repository
files, the programs' headers, imports and version resources (through the
mingw-w64 binutils)."""
import re
import subprocess
from pathlib import Path

import qvtest

SOURCE = Path(qvtest.SOURCE_DIR)
SCRIPT = SOURCE / "scripts" / "release"
DEPLOY = SOURCE / "tests" / "fixtures" / "deploy"
NATIVE_QVREPO = SOURCE / "build" / "release-native" / "bin" / "qvrepo"

# Where the release puts each program, and its bitness.
PROGRAMS = {
    "User/qvpm.exe": 64,
    "User/pickora.exe": 64,
    "User/qvpm-gui.exe": 64,
    "plugins/wdx/Oncue/Oncue.dll": 64,
    "User/soft/RAVLIN/RAVLIN.exe": 32,
    "User/soft/Keyloom/Keyloom.exe": 32,
}
# The libraries a bare Windows has; the programs are linked statically against the rest.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "shlwapi.dll",
               "comdlg32.dll", "comctl32.dll", "version.dll", "winhttp.dll", "crypt32.dll", "ws2_32.dll", "msvcrt.dll"}


def run_release(*args, timeout=3600):
    """Runs scripts/release; (exit code, stdout, stderr). The build folders are the
    default ones, shared with every other release run of this source tree."""
    proc = subprocess.run([str(SCRIPT), *[str(a) for a in args]], capture_output=True, timeout=timeout,
                          cwd=SOURCE)
    return proc.returncode, proc.stdout.decode("utf-8", "replace"), proc.stderr.decode("utf-8", "replace")


def release(out, *args):
    """A release into `out`; fails the test when the script fails. Returns its stdout."""
    code, stdout, stderr = run_release("--out", out, *args)
    assert code == 0, stdout + stderr
    return stdout


def read_repo(path):
    """{section: {key: value}} of a repository file; a value between two lines of
    three double quotes is kept with its newlines."""
    sections, current, key, lines = {}, None, None, None
    for raw in Path(path).read_text(encoding="utf-8").splitlines():
        line = raw.strip()
        if lines is not None:
            if line == '"""':
                current[key], lines = "\n".join(lines), None
            else:
                lines.append(line)
        elif line.startswith("[") and line.endswith("]"):
            current = sections.setdefault(line[1:-1], {})
        elif "=" in line and current is not None and not line.startswith((";", "#")):
            key, value = (part.strip() for part in line.split("=", 1))
            if value == '"""':
                lines = []
            else:
                current[key] = value
    return sections


def _binutil(tool, bits):
    return ("x86_64" if bits == 64 else "i686") + "-w64-mingw32-" + tool


def pe_format(path, bits):
    out = subprocess.run([_binutil("objdump", bits), "-f", str(path)], capture_output=True, text=True,
                         check=True).stdout
    return re.search(r"file format (\S+)", out).group(1)


def pe_imports(path, bits):
    out = subprocess.run([_binutil("objdump", bits), "-p", str(path)], capture_output=True, text=True,
                         check=True).stdout
    return {name.lower() for name in re.findall(r"DLL Name: (\S+)", out)}


def pe_sections(path, bits):
    out = subprocess.run([_binutil("objdump", bits), "-h", str(path)], capture_output=True, text=True,
                         check=True).stdout
    return set(re.findall(r"^\s*\d+\s+(\S+)", out, re.M))


def version_resource(path, bits):
    """The string values of the version resource and its fixed file version, as
    windres reads them back out of the program: {"FileVersion": ..., "fixed": "a.b.c.d"}."""
    out = subprocess.run([_binutil("windres", bits), "-i", str(path), "-O", "rc"], capture_output=True,
                         text=True, check=True).stdout
    values = dict(re.findall(r'VALUE "(\w+)", L?"([^"]*)"', out))
    fixed = re.search(r"FILEVERSION (\d+), (\d+), (\d+), (\d+)", out)
    values["fixed"] = ".".join(fixed.groups()) if fixed else None
    return values


def sha256sums(folder):
    """{relative path: digest} of the release's SHA256SUMS."""
    entries = {}
    for line in (Path(folder) / "SHA256SUMS").read_text().splitlines():
        digest, name = line.split("  ", 1)
        entries[name] = digest
    return entries


def files_below(folder):
    root = Path(folder)
    return sorted(str(p.relative_to(root)) for p in root.rglob("*") if p.is_file())
