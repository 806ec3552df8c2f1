"""Opening files: the default program, the menu with icons, the dialog for new types."""
import subprocess

import qvtest

REC = "..\\tools\\rec.exe"
SHOW = "..\\tools\\show.exe"
MENU_CLASS = "#32768"
RECORDER_RED = "#E02020"  # the disc of the recording program's icon


def started_command_line(chooser, file_name):
    return '"%s" "%s"' % (REC, qvtest.winpath(chooser.docs / file_name))


def test_default_program_gets_both_paths_quoted_and_the_extension_lower_cased(chooser):
    chooser.write([("Rec", REC)], [("me", 0, [0]), ("(no ext)", 0, [0])])
    (chooser.docs / "Read.ME").write_text("x")
    assert chooser.run(qvtest.winpath(chooser.docs / "Read.ME")) == (0, "")
    assert chooser.recorded() == [started_command_line(chooser, "Read.me"), qvtest.winpath(chooser.folder)]

    chooser.record.unlink()
    (chooser.docs / "d.x").mkdir()
    assert chooser.run(qvtest.winpath(chooser.docs / "d.x" / "Makefile"))[0] == 0
    assert chooser.recorded()[0] == started_command_line(chooser, "d.x\\Makefile")


def icon_pixels(path):
    histogram = subprocess.run(["convert", str(path), "-format", "%c", "histogram:info:-"],
                               capture_output=True, text=True, check=True).stdout
    count = 0
    for line in histogram.splitlines():
        if RECORDER_RED in line.upper():
            count += int(line.split(":")[0])
    return count


def test_menu_after_a_missing_default_shows_icons_and_starts_the_chosen_program(chooser, keyboard, tmp_path):
    chooser.write([("Rec", REC), ("Show", SHOW), ("Gone", "..\\tools\\gone.exe")],
                  [("txt", 2, [0, 1, 2])])
    proc = chooser.start(qvtest.winpath(chooser.docs / "a.TXT"))
    box = chooser.box(press="OK")
    assert (box["caption"], box["text"]) == ("Error", "Associated application not found")
    assert chooser.box(cls=MENU_CLASS)["found"]
    keyboard.screenshot(tmp_path / "menu.png")
    # two entries carry the recording program's 16 x 17 icon (its disc: about 36
    # pixels each), the missing program none
    assert 50 < icon_pixels(tmp_path / "menu.png") < 2 * 16 * 17
    keyboard.keys("Down", "Down", "Return")
    assert qvtest.stop(proc)[0] == 0
    assert chooser.recorded()[0] == '"%s" "%s"' % (SHOW, qvtest.winpath(chooser.docs / "a.txt"))
    assert chooser.read()["programs"][0] == ("Rec", REC)  # nothing saved


def test_menu_dismissed_starts_nothing(chooser, keyboard):
    chooser.write([("Rec", REC), ("Show", SHOW)], [("txt", -1, [0, 1])])
    proc = chooser.start(qvtest.winpath(chooser.docs / "a.txt"))
    assert chooser.box(cls=MENU_CLASS)["found"]
    keyboard.keys("Escape")
    assert qvtest.stop(proc)[0] == 0
    assert not chooser.record.exists()


def test_menu_configure_entry_opens_the_dialog_ok_saves_cancel_does_not(chooser, keyboard):
    chooser.write([("Rec", REC), ("Show", SHOW)], [("txt", -1, [0, 1]), ("md", 0, [0])])
    saved = chooser.config.read_bytes()
    for button, types in ((2, {"txt": (-1, [0, 1]), "md": (0, [0])}), (1, {"md": (0, [0])})):
        proc = chooser.start(qvtest.winpath(chooser.docs / "a.txt"))
        assert chooser.box(cls=MENU_CLASS)["found"]
        keyboard.keys("Down", "Down", "Down", "Return")  # "..."
        assert chooser.box(title="Configuration")["found"]
        chooser.click(1006)  # "-": the selected type goes
        chooser.box(title="Configuration", press_id=button)
        assert qvtest.stop(proc)[0] == 0
        assert chooser.read()["types"] == types
        if button == 2:
            assert chooser.config.read_bytes() == saved


def test_unconfigured_binary_type_opens_the_dialog_with_the_new_type(chooser, keyboard):
    chooser.write([("Rec", REC)], [("txt", 0, [0])])
    saved = chooser.config.read_bytes()
    (chooser.docs / "x.bin").write_bytes(b"MZ\0\1")
    proc = chooser.start(qvtest.winpath(chooser.docs / "x.bin"))
    chooser.box(title="Configuration", press="Cancel")
    assert qvtest.stop(proc)[0] == 0
    assert chooser.config.read_bytes() == saved

    proc = chooser.start(qvtest.winpath(chooser.docs / "x.bin"))
    # the new type is selected: linking the selected program makes it its program
    keyboard_select_first_program(chooser, keyboard)
    chooser.click(1013)
    chooser.click(1015)
    chooser.box(title="Configuration", press_id=1)
    assert qvtest.stop(proc)[0] == 0  # saved, then the new default started
    assert chooser.read()["types"]["bin"] == (0, [0])
    assert chooser.recorded()[0] == '"%s" "%s"' % (REC, qvtest.winpath(chooser.docs / "x.bin"))


def test_unconfigured_text_uses_the_text_file_type(chooser):
    chooser.write([("Rec", REC)], [("(text file)", 0, [0])])
    (chooser.docs / "notes.cfg").write_text("plain text\r\n")
    assert chooser.run(qvtest.winpath(chooser.docs / "notes.cfg"))[0] == 0
    assert chooser.recorded()[0] == started_command_line(chooser, "notes.cfg")
    assert chooser.run(qvtest.winpath(chooser.docs / "missing.cfg")) == (1, "")


def keyboard_select_first_program(chooser, keyboard):
    """Focus starts on OK; the All programs list is the eleventh tab stop after it."""
    assert chooser.box(title="Configuration")["found"]
    keyboard.keys(*["Tab"] * 11, "Down", window="Configuration")
