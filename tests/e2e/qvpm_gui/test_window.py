"""The window over the real qvpm: the catalogue refreshed with F5, the filter typed,
packages installed with Ins, removed with Del after a question, an update found after
a republication and applied; and a window without qvpm beside it."""
import subprocess

import qvtest

from conftest import Window, names

pytestmark = qvtest.windows_only


def row(state, name):
    return next(r for r in state["rows"] if r[0].endswith(name))


def test_catalogue_filter_install_remove_and_update(site):
    cat, root = site
    window = Window(root)
    state = window.start()
    state = window.wait(lambda s: s["status"].startswith("Каталог ещё не загружен"), "no catalogue yet")
    assert state["rows"] == []

    window.keys("F5")
    state = window.wait(lambda s: len(s["rows"]) == 3, "the refreshed catalogue")
    assert names(state) == ["Ed Pro", "PDF Viewer", "Wget"]
    assert row(state, "Wget") == ["Wget", "1.0", "", "1.5 МБ", "Загрузчик файлов"]
    assert state["categories"] == ["Все (3)", "Установленные (0)", "Обновления (0)", "Инструменты (3)"], state
    assert "> qvpm -u --dumpini" in state["log"]
    window.screenshot("normal.png")

    window.type_text("WGE")  # case does not matter
    window.wait(lambda s: s["filter"] == "WGE" and names(s) == ["Wget"], "the filtered list")
    window.screenshot("filtered.png")  # the two lines below the one left are cleared

    window.keys("Down", "Insert")
    state = window.wait(lambda s: row(s, "Wget")[2] == "1.0", "wget installed")
    assert "[OK] wget установлен" in state["log"]
    assert state["status"] == "Пакетов: 3, установлено: 1, обновлений: 0"
    assert (root / "soft" / "tools" / "wget" / "wget.txt").read_text() == "wget 1.0"

    window.keys("Delete")
    box = qvtest.boxwatch("qvpm-gui.exe", press_id=6)  # Yes
    assert box["caption"] == "Удаление пакетов" and box["text"] == "Удалить пакеты: wget?"
    state = window.wait(lambda s: row(s, "Wget")[2] == "", "wget removed")
    assert "[OK] wget удалён" in state["log"]
    assert not (root / "soft" / "tools" / "wget" / "wget.txt").exists()

    window.keys("Escape")
    window.type_text("ed")
    window.wait(lambda s: s["filter"] == "ed" and names(s) == ["Ed Pro"], "ed alone")
    window.keys("Down", "Insert")
    window.wait(lambda s: row(s, "Ed Pro")[2] == "1.0", "ed installed")

    cat.sections["ed"]["version"] = "1.1"
    cat.parts["ed"] = {"ed.txt": "ed 1.1"}
    cat.publish()
    window.keys("F5")
    state = window.wait(lambda s: row(s, "Ed Pro")[2] == "1.0 (обновление)", "the update shown")
    assert row(state, "Ed Pro")[1] == "1.1"
    assert state["categories"][2] == "Обновления (1)"
    window.keys("Insert")
    window.wait(lambda s: row(s, "Ed Pro")[2] == "1.1", "the update applied")
    assert (root / "soft" / "tools" / "ed" / "ed.txt").read_text() == "ed 1.1"
    assert window.close() == 0
    ini = (root / "user" / "qvpm-gui.ini").read_text(errors="replace")
    assert "h0=ed" in ini and "width=" in ini


def test_details_marks_and_updating_everything(site):
    cat, root = site
    window = Window(root)
    window.start_with_catalogue()
    window.keys("Down", "Return")
    state = window.wait(lambda s: "Источник пакета:" in s["details"], "the details of Ed Pro")
    assert state["details"].startswith("Ed Pro 1.0 [1.5 МБ] Текстовый редактор ()")
    assert "Ассоциации F4: \r\nАссоциации Enter: " in state["details"]

    window.keys("space", "space")  # marks Ed Pro and PDF Viewer, moving down each time
    state = window.wait(lambda s: names(s)[:2] == ["✓ Ed Pro", "✓ PDF Viewer"], "two marks")
    assert names(state)[2] == "Wget" and state["focused"] == 2
    window.keys("Insert")
    state = window.wait(lambda s: s["status"] == "Пакетов: 3, установлено: 2, обновлений: 0", "both installed")
    assert [r[2] for r in state["rows"]] == ["1.0", "1.0", ""]
    assert "Установлено пакетов: 2 из 2" in state["log"] and "✓" not in "".join(names(state))

    for pid in ("ed", "pdfv"):
        cat.sections[pid]["version"] = "2.0"
        cat.parts[pid] = {f"{pid}.txt": f"{pid} 2.0"}
    cat.publish()
    window.keys("F5")
    window.wait(lambda s: s["status"] == "Пакетов: 3, установлено: 2, обновлений: 2", "two updates")
    window.keys("ctrl+u")
    state = window.wait(lambda s: s["status"] == "Пакетов: 3, установлено: 2, обновлений: 0", "both updated")
    assert [r[2] for r in state["rows"]] == ["2.0", "2.0", ""]
    assert (root / "soft" / "tools" / "pdfv" / "pdfv.txt").read_text() == "pdfv 2.0"
    assert window.close() == 0


def test_keys_right_after_typing_act_on_the_filtered_list(site):
    """Typed without a pause, the letters may reach the list together; an Ins that
    follows at once still finds it filtered (the selection's line is then Wget's)."""
    cat, root = site
    window = Window(root)
    window.start_with_catalogue()
    window.keys("Down")  # Ed Pro selected; the letters typed in the list go to the filter
    window.wait(lambda s: s["selected"] == [0] and s["list_has_focus"], "the first line selected")
    subprocess.run(["xdotool", "mousemove", "60", "60", "key", "--delay", "0", "w", "g", "e", "t", "Insert"],
                   env=window.env, check=True)
    state = window.wait(lambda s: s["status"] == "Пакетов: 3, установлено: 1, обновлений: 0", "one installed")
    assert names(state) == ["Wget"] and row(state, "Wget")[2] == "1.0"
    assert "> qvpm -i wget\n" in state["log"].replace("\r\n", "\n")
    window.keys("Escape")
    state = window.wait(lambda s: len(s["rows"]) == 3, "the whole list again")
    window.screenshot("unfiltered.png")
    assert [r[2] for r in state["rows"]] == ["", "", "1.0"]
    assert window.close() == 0


def test_closing_while_qvpm_works_asks_and_a_failing_source_is_told(site):
    cat, root = site
    window = Window(root)
    window.start_with_catalogue()
    cat.server.fault(cat.sections["wget"]["sha1"], "stall")  # the archive never comes
    window.type_text("wget")
    window.wait(lambda s: s["filter"] == "wget" and names(s) == ["Wget"], "wget alone")
    window.keys("Down", "Insert")
    window.wait(lambda s: "> qvpm -i wget" in s["log"], "the installation running")
    window.keys("alt+F4")
    box = qvtest.boxwatch("qvpm-gui.exe", press_id=7)  # No: the window stays
    assert box["text"] == "qvpm ещё выполняет действие. Закрыть окно, не дожидаясь его окончания?"
    state = window.wait(lambda s: s["status"].startswith("qvpm завершился с кодом 1") and "> qvpm -li" in
                        s["log"].split("> qvpm -i wget")[1], "the failure in words after the listings", 180)
    assert "Скачать из 1-го источника не удалось" in state["log"]
    assert row(state, "Wget")[2] == ""
    assert window.close() == 0


def test_without_qvpm_the_window_says_so_and_stays_usable(site):
    _, root = site
    window = Window(root, with_qvpm=False)
    window.start()
    state = window.wait(lambda s: s["status"].startswith("Не удалось запустить qvpm"), "the failure in words")
    assert state["status"].endswith("qvpm.exe): файл не найден")
    assert "» Не удалось запустить qvpm" in state["log"]
    window.keys("F5")
    window.type_text("abc")
    state = window.wait(lambda s: s["filter"] == "abc", "the filter still taking keys")
    assert state["log"].count("» Не удалось запустить qvpm") == 2
    window.screenshot("no_qvpm.png")
    assert window.close() == 0


def test_small_window_keeps_its_proportions(site):
    _, root = site
    window = Window(root)
    window.start(600, 380)
    window.wait(lambda s: s["status"].startswith("Каталог ещё не загружен"), "the listings done")
    window.screenshot("small.png")
    assert window.close() == 0


def set_logical_dpi(dpi):
    """The screen's DPI as Windows' display settings set it (wine reads it at a program's start)."""
    key = r"HKCU\Control Panel\Desktop"
    args = ["add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"]
    done = subprocess.run(qvtest.WINE + ["reg", *(args if dpi else ["delete", key, "/v", "LogPixels", "/f"])],
                          capture_output=True, timeout=120)
    assert done.returncode == 0 or not dpi, done


def test_large_fonts_scale_the_rows(site):
    _, root = site
    window = Window(root)
    window.start()
    window.keys("F5")
    normal = window.wait(lambda s: len(s["rows"]) == 3, "the catalogue")["row_height"]
    assert window.close() == 0
    (root / "user" / "qvpm-gui.ini").unlink()  # the first size, not the last one
    set_logical_dpi(144)
    try:
        window.start()
        large = window.wait(lambda s: len(s["rows"]) == 3, "the catalogue at 144 DPI")
        window.screenshot("large_fonts.png")
        assert window.close() == 0
    finally:
        set_logical_dpi(None)
    assert large["row_height"] >= normal * 13 // 10, (normal, large["row_height"])


def test_the_selection_follows_its_package_when_the_rows_change(site):
    """The list selects packages, not line numbers: Wget selected alone in the filtered
    list is still the selection once Esc brings every row back, on its own line, and
    Ins installs it; a mark made in a filtered list stays on its package; a filter that
    leaves no row leaves nothing for Ins."""
    cat, root = site
    window = Window(root)
    window.start_with_catalogue()
    window.type_text("wget")
    window.wait(lambda s: s["filter"] == "wget" and names(s) == ["Wget"], "wget alone")
    window.keys("Down")
    window.wait(lambda s: s["selected"] == [0] and s["list_has_focus"], "wget selected")
    window.keys("Escape")
    state = window.wait(lambda s: s["filter"] == "" and len(s["rows"]) == 3, "the whole list again")
    assert names(state) == ["Ed Pro", "PDF Viewer", "Wget"]
    assert state["selected"] == [2] and state["focused"] == 2, state
    window.keys("Insert")
    state = window.wait(lambda s: s["status"] == "Пакетов: 3, установлено: 1, обновлений: 0", "one installed")
    assert "> qvpm -i wget\n" in state["log"].replace("\r\n", "\n")
    assert [r[2] for r in state["rows"]] == ["", "", "1.0"]
    assert state["selected"] == [2], state  # the rebuilt model keeps it too

    window.click_category(state, 1)  # the installed ones: Wget alone, on the first line
    state = window.wait(lambda s: names(s) == ["Wget"], "the installed group")
    assert state["selected"] == [0] and state["focused"] == 0, state
    window.click_category(state, 0)
    state = window.wait(lambda s: len(s["rows"]) == 3, "every group again")
    assert state["selected"] == [2], state
    window.keys("Escape")  # the filter takes the keys again

    window.type_text("pdf")  # Wget leaves the view: the first line takes the selection
    window.wait(lambda s: s["filter"] == "pdf" and names(s) == ["PDF Viewer"] and s["selected"] == [0], "pdfv alone")
    window.keys("Down", "space")
    window.wait(lambda s: names(s) == ["✓ PDF Viewer"], "pdfv marked")
    window.keys("Escape")
    state = window.wait(lambda s: len(s["rows"]) == 3, "the whole list again")
    assert names(state) == ["Ed Pro", "✓ PDF Viewer", "Wget"] and state["selected"] == [1], state
    window.keys("Insert")
    state = window.wait(lambda s: s["status"] == "Пакетов: 3, установлено: 2, обновлений: 0", "pdfv installed")
    assert "> qvpm -i pdfv\n" in state["log"].replace("\r\n", "\n")

    window.type_text("nosuch")
    window.wait(lambda s: s["filter"] == "nosuch" and s["rows"] == [], "no rows")
    window.keys("Insert")
    state = window.wait(lambda s: s["status"] == "Выберите пакеты для установки", "nothing to install")
    assert "> qvpm -i" not in state["log"].split("> qvpm -i pdfv")[1]
    assert window.close() == 0
