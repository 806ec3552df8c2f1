"""pickora /add and /del as the package manager calls them, checked in the saved file."""
import pytest
import qvtest

REC = "..\\tools\\rec.exe"
VIEW = "..\\tools\\show.exe"


def test_add_and_del_sequence(chooser):
    assert chooser.run("/add", "txt,log", REC) == (0, "")
    assert chooser.read() == {"programs": [("Recording Tool", REC)],
                              "types": {"txt": (0, [0]), "log": (0, [0])}}

    assert chooser.run("/add", "txt", VIEW)[0] == 0
    assert chooser.read()["types"]["txt"] == (-1, [0, 1])

    saved = chooser.config.read_bytes()
    assert chooser.run("/add", "txt,log", "..\\TOOLS\\Rec.EXE")[0] == 0
    assert chooser.config.read_bytes() == saved

    assert chooser.run("/add", "Text,TXT", REC)[0] == 0
    types = chooser.read()["types"]
    assert list(types) == ["txt", "log", "(text file)"] and types["(text file)"] == (0, [0])


    assert chooser.run("/del", "..\\TOOLS\\REC.EXE")[0] == 0
    assert chooser.read() == {"programs": [("Recording Tool", VIEW)], "types": {"txt": (-1, [0])}}


def test_refused_calls_leave_the_file_alone(chooser):
    assert chooser.run("/add", "txt", REC)[0] == 0
    saved = chooser.config.read_bytes()
    for refused in (["/add"], ["/add", "md"], ["/add", ",md", REC]):
        code, out = chooser.run(*refused)
        assert code == 0 and out.strip()
        assert chooser.config.read_bytes() == saved
    assert "/del" in chooser.run("/add")[1]
    code, _, _, box = qvtest.run_answering(chooser.program(), ["/add", "md", "x" * 600 + ".exe"],
                                           box_target="pickora.exe")
    assert code == 0 and box["caption"] == "Error" and "511" in box["text"]
    assert chooser.config.read_bytes() == saved


def test_unreadable_configuration_ends_with_a_box_and_is_kept(chooser):
    chooser.config.write_bytes(b"\x01\x01\x00\x0b")
    for args in (["/add", "txt", REC], ["/del", REC]):
        code, _, _, box = qvtest.run_answering(chooser.program(), args, box_target="pickora.exe")
        assert (code, box["caption"], box["text"], box["buttons"]) == (1, "Error", "Error while config loading", ["OK"])
        assert chooser.config.read_bytes() == b"\x01\x01\x00\x0b"


# (key and path as typed, the same in another case, the key as stored): Latin, Greek,
# Cyrillic, a digraph, characters without case.
SCRIPTS = [
    ("TXT", "txt", "txt"),
    ("ÄÖ", "äö", "äö"),
    ("ΑΒΓ", "αβγ", "αβγ"),
    ("ΣΟΦΊΑ", "σοφία", "σοφία"),
    ("ДОК", "док", "док"),
    ("ǄEMAL", "ǆemal", "ǆemal"),
    ("7Z_日本", "7z_日本", "7z_日本"),
]


@pytest.mark.parametrize("typed,other,stored", SCRIPTS)
def test_keys_and_paths_in_every_script_ignore_case(chooser, typed, other, stored):
    path = "..\\tools\\" + typed + ".exe"
    other_path = "..\\TOOLS\\" + other + ".EXE"
    assert chooser.run("/add", typed, path)[0] == 0
    assert chooser.read() == {"programs": [("", path)], "types": {stored: (0, [0])}}
    saved = chooser.config.read_bytes()
    assert chooser.run("/add", other, other_path)[0] == 0
    assert chooser.config.read_bytes() == saved
    assert chooser.run("/del", other_path)[0] == 0
    assert chooser.read() == {"programs": [], "types": {}}
