"""Keyloom as a user runs it: printed lines and exit codes."""
import shutil
from pathlib import Path

import pytest
import qvtest

FIXTURE = Path(qvtest.SOURCE_DIR) / "tests/fixtures/keyloom/sample.ini"
NOT_FOUND = "The data requested was not found."
MORE_DATA = "More data is available than the memory buffer had allocated."


def keyloom_with_errors(*args, cwd):
    """(exit code, printed lines, standard error text)."""
    code, out, err = qvtest.run("Keyloom", args, cwd=cwd)
    return code, out.decode("latin-1").replace("\r\n", "\n").split("\n")[:-1], err.decode("latin-1")


def keyloom(*args, cwd):
    return keyloom_with_errors(*args, cwd=cwd)[:2]


@pytest.fixture
def folder(tmp_path):
    shutil.copy(FIXTURE, tmp_path / "sample.ini")
    (tmp_path / "sub").mkdir()
    return tmp_path


CASES = [
    # arguments, exit code, printed lines
    (["/f:sample.ini"], 0, ["Colors", "Section 2", "Bare"]),
    (["/F:sample.ini", "/S:Colors"], 0, ["Back", "Empty", "Odd", "Spaced Key"]),
    (["/f:sample.ini", "/s:colors", "/K:back"], 0, ["Blue"]),
    (["/f:sample.ini", "/s:Section 2", "/k:Key 2"], 0, ["two"]),
    (["/f:other.ini", "/f:sample.ini", "/s:Nope", "/s:Colors", "/k:Back"], 0, ["Blue"]),
    (["/f:sample.ini", "/s:Colors", "/k:Empty"], 13, [NOT_FOUND]),
    (["/f:sample.ini", "/s:Colors", "/k:Odd"], 13, [NOT_FOUND]),
    (["/f:sample.ini", "/s:Bare"], 13, [NOT_FOUND]),
    # a key without a section is ignored; unknown arguments and a wrongly cased switch too
    (["/f:sample.ini", "/k:Back", "/quqolnnv", "extra"], 0, ["Colors", "Section 2", "Bare"]),
]


@pytest.mark.parametrize("args,code,lines", CASES)
def test_queries(folder, args, code, lines):
    assert keyloom(*args, cwd=folder) == (code, lines)


@pytest.mark.parametrize("name,code", [("missing.ini", 2), ("sub", 2), ("nofolder\\x.ini", 3)])
def test_file_not_found_prints_full_path(folder, name, code):
    assert keyloom("/f:" + name, cwd=folder) == (code, ["File Not Found: " + qvtest.winpath(folder) + "\\" + name])


def expected_usage(program):
    return [
        "", "Keyloom [Version 1.20]", "", "Queries sections and keys from INI formatted files.", "", "",
        "The syntax of this command is:", "", program + " /f:filename [/s:section] [/k:key]", "",
        " /f: Path to an INI format file.",
        " /s: Section name. If not specified, all sections are returned.",
        " /k: Key name. If not specified, all keys in /s:section are returned.", "", "",
        "Notes:", "  Use double quotes if any of the names contain spaces.",
        "  Results can differ from the file contents, because some values are mapped ",
        "  to the Registry. For more info see Microsoft Knowledge Base article KB102889.", "",
        "Examples:",
        "  " + program + " /f:X:\\FolderName\\FileName.ini",
        "  " + program + " /f:X:\\FolderName\\FileName.ini /s:Section1",
        "  " + program + " /f:X:\\FolderName\\FileName.ini /s:Section1 /k:Key1",
        "  " + program + ' /f:"X:\\Folder Name\\File Name.ini" /s:"Section 2" /k:"Key 2"',
        "", "", "An argument of /? or -? displays this syntax and always returns 1.",
        "A successful completion will return 0.", "",
    ]


@pytest.mark.parametrize("args,code", [
    ([], 87), (["/s:Colors", "/f:"], 87),
    (["/f:sample.ini", "/?"], 1), (["-?", "/f:missing.ini"], 1),
])
def test_usage(folder, args, code):
    got_code, lines, errors = keyloom_with_errors(*args, cwd=folder)
    expected = expected_usage("Keyloom.exe")
    assert (got_code, lines[:30]) == (code, expected), errors
    assert lines[30] != "" and lines[31:] == [""]


def test_diagnostics_switch_is_case_sensitive_prefix(folder):
    code, lines = keyloom("/f:sample.ini", "/s:Colors", "/k:Back", "/QuqoLnnv2", cwd=folder)
    assert code == 0
    assert lines[0] == "sizeof(FileName): [261]"
    assert lines[1].startswith("GetFullPathName: [")
    assert lines[3] == "FileName: [" + qvtest.winpath(folder) + "\\sample.ini]"
    assert lines[4] == "GetPrivateProfileString: [4]"
    assert lines[6:] == ["sizeof(KeyData): [65536]", "BufferSize: [65536]", "Blue"]


def test_answers_longer_than_the_buffer(folder):
    # 5000 sections of 13 bytes with their zeros: 65000 bytes fit, 6000 do not.
    fits = "".join("[section%05d]\n" % i for i in range(5000))
    too_long = "".join("[section%05d]\n" % i for i in range(6000))
    (folder / "fits.ini").write_text(fits)
    (folder / "long.ini").write_text(too_long + "[v]\nk=" + "x" * 70000 + "\n")
    code, lines = keyloom("/f:fits.ini", cwd=folder)
    assert code == 0 and len(lines) == 5000 and lines[-1] == "section04999"
    assert keyloom("/f:long.ini", cwd=folder) == (122, [MORE_DATA])
    assert keyloom("/f:long.ini", "/s:v", "/k:k", cwd=folder) == (122, [MORE_DATA])
