"""What qvpm.exe needs before its main runs: only kernel32 and the C runtime.
user32, winhttp, crypt32 and the libraries libgcrypt reads (advapi32, ws2_32)
are delay-loaded, so listings start like a program that needs nothing else; the
first call that needs one of them loads it. The native build opens libcurl at
its first transfer in the same way."""
import os
import re
import shutil
import subprocess

import qvtest
from qvtest import native_only, windows_only

OBJDUMP = "x86_64-w64-mingw32-objdump"


def needed_libraries(path):
    dump = subprocess.run(["readelf", "-d", path], check=True, capture_output=True, text=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", dump)


def imported_dlls(path):
    dump = subprocess.run([shutil.which(OBJDUMP) or OBJDUMP, "-p", path], check=True, capture_output=True,
                          text=True).stdout
    return sorted(name.upper() for name in re.findall(r"^\tDLL Name: (\S+)$", dump, re.M))


@windows_only
def test_qvpm_imports_only_kernel32_and_the_c_runtime():
    assert imported_dlls(qvtest.exe("qvpm")) == ["KERNEL32.DLL", "MSVCRT.DLL"]


def refused_transfer(tmp_path):
    """What a transfer to a closed port prints, run from a host tree's user folder."""
    user = tmp_path / "root" / "user"
    user.mkdir(parents=True)
    exe = user / os.path.basename(qvtest.exe("qvpm"))
    shutil.copy(qvtest.exe("qvpm"), exe)
    _, out, err = qvtest.run(str(exe), ["-u", "http://127.0.0.1:9"])
    return out + err


def test_the_http_library_loads_at_the_first_transfer(tmp_path):
    # The library's own words for a refused connection show that it was found
    # and called: winhttp's error number, libcurl's message.
    expected = b"error 12029" if qvtest.IS_WINDOWS else b"curl 7: Failed to connect to 127.0.0.1 port 9"
    assert expected in refused_transfer(tmp_path)


@native_only
def test_qvpm_links_no_http_library():
    needed = needed_libraries(qvtest.exe("qvpm"))
    assert "libc.so.6" in needed
    assert not [name for name in needed if "curl" in name]
