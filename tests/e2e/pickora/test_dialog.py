"""The Configuration and Add Item dialogs: their buttons change the configuration,
OK saves it, Cancel leaves the file as it was."""
import qvtest

REC = "..\\tools\\rec.exe"
SHOW = "..\\tools\\show.exe"
THIRD = "..\\tools\\third.exe"


def control(box, control_id):
    return next(c for c in box["controls"] if c["id"] == control_id)


def test_buttons_change_the_configuration_and_ok_saves(chooser, keyboard):
    chooser.write([("Rec", REC), ("Show", SHOW)], [("txt", 0, [0, 1])])
    proc = chooser.start()
    dialog = chooser.box(title="Configuration")
    assert [control(dialog, i)["text"] for i in (1, 2, 1013)] == ["ОК", "Cancel", "↑ Link"]
    keyboard.keys("Tab", "Tab", "Down", window="Configuration")  # File types: txt
    keyboard.keys("Tab", "Tab", "Tab", "Down", window="Configuration")  # Associated programs: Rec (the default)
    chooser.click(1010)  # down: Show, Rec
    chooser.click(1008)  # unlink Rec; it stays the default

    chooser.click(1005)  # new type
    add = chooser.box(title="Add Item", set_texts={1016: "MD"}, press_id=1)
    assert not control(add, 1017)["visible"] and not control(add, 1018)["visible"]
    chooser.click(1007)  # new program
    chooser.box(title="Add Item", set_texts={1016: "Third", 1017: THIRD}, press_id=1)

    keyboard.keys(*["Tab"] * 6, "Down", window="Configuration")  # All programs: from Rec (shown selected) to Show
    chooser.click(1014)  # edit it
    assert [control(chooser.box(title="Add Item"), i)["text"] for i in (1016, 1017)] == ["Show", SHOW]
    chooser.click(1020, title="Add Item")  # Absolute, then Relative
    assert control(chooser.box(title="Add Item"), 1017)["text"] == qvtest.winpath(chooser.root / "tools" / "show.exe")
    chooser.click(1021, title="Add Item")
    assert control(chooser.box(title="Add Item"), 1017)["text"] == SHOW
    chooser.box(title="Add Item", set_texts={1016: "Viewer"}, press_id=1)

    chooser.box(title="Configuration", press_id=1)
    assert chooser.stop(proc) == 0
    assert chooser.read() == {"programs": [("Rec", REC), ("Viewer", SHOW), ("Third", THIRD)],
                              "types": {"md": (-1, []), "txt": (0, [1])}}


def test_cancel_and_close_box_leave_the_file_alone(chooser, keyboard):
    chooser.write([("Rec", REC)], [("txt", 0, [0]), ("log", -1, [])])
    saved = chooser.config.read_bytes()
    for end in ("Cancel", "close box"):
        proc = chooser.start()
        chooser.box(title="Configuration")
        keyboard.keys("Tab", "Tab", "Down", window="Configuration")  # File types: log (sorted first)
        chooser.click(1006)  # remove it
        if end == "Cancel":
            chooser.box(title="Configuration", press_id=2)
        else:
            keyboard.keys("alt+F4", window="Configuration")
        assert chooser.stop(proc) == 0
        assert chooser.config.read_bytes() == saved


def test_browse_fills_path_and_description(chooser, keyboard):
    proc = chooser.start()
    assert chooser.box(title="Configuration")["found"]
    chooser.click(1007)  # new program
    assert chooser.box(title="Add Item")["found"]
    chooser.click(1018, title="Add Item")  # Browse
    assert chooser.box(title="Select a File")["found"]
    keyboard.type_text(qvtest.winpath(chooser.root / "tools" / "rec.exe"), window="Select a File")
    keyboard.keys("Return")
    # The Add Item dialog was there all along: its fields are filled once the
    # chooser has taken the file, which a busy machine may take a while to do.
    filled = chooser.box_until(lambda add: control(add, 1016)["text"], title="Add Item")
    assert [control(filled, i)["text"] for i in (1016, 1017)] == [
        "Recording Tool", qvtest.winpath(chooser.root / "tools" / "rec.exe")]
    chooser.click(1021, title="Add Item")  # Relative
    chooser.box(title="Add Item", press_id=1)
    chooser.box(title="Configuration", press_id=1)
    assert chooser.stop(proc) == 0
    assert chooser.read() == {"programs": [("Recording Tool", REC)], "types": {}}


def test_sort_follows_the_systems_order(chooser):
    chooser.write([], [(key, -1, []) for key in ("ab", "a-c", "~t", "7z", "_x")])
    proc = chooser.start()
    chooser.box(title="Configuration", press_id=1)
    assert chooser.stop(proc) == 0
    assert list(chooser.read()["types"]) == ["_x", "~t", "7z", "ab", "a-c"]


def test_a_name_too_long_for_the_file_keeps_add_item_open(chooser):
    chooser.write([("Rec", REC)], [("txt", 0, [0])])
    long_name = "Ж" * 300  # 600 bytes in UTF-8
    proc = chooser.start()
    chooser.box(title="Configuration")
    chooser.click(1005)  # new type: an edit made before the refusal
    chooser.box(title="Add Item", set_texts={1016: "MD"}, press_id=1)

    chooser.click(1007)  # new program
    add = chooser.box(title="Add Item", set_texts={1016: long_name, 1017: SHOW}, press_id=1, timeout=2.0)
    assert not add["closed"]
    error = chooser.box(title="Error", press="OK")
    assert error["caption"] == "Error" and "511 bytes" in error["text"] and error["closed"]
    add = chooser.box(title="Add Item")
    assert [control(add, i)["text"] for i in (1016, 1017)] == [long_name, SHOW]

    chooser.box(title="Add Item", set_texts={1016: "Show"}, press_id=1)
    chooser.box(title="Configuration", press_id=1)
    assert chooser.stop(proc) == 0
    assert chooser.read() == {"programs": [("Rec", REC), ("Show", SHOW)],
                              "types": {"md": (-1, []), "txt": (0, [0])}}
