"""The window over the real qvpm: the catalogue refreshed with F5, the filter typed,
packages installed with Ins, removed with Del after a question, an update found after
a republication and applied; and a window without qvpm beside it."""
import pytest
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

    window.type_text("загруз")
    window.wait(lambda s: s["filter"] == "загруз" and names(s) == ["Wget"], "the filtered list")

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


@pytest.mark.parametrize("name,size", [("small.png", (600, 380))])
def test_small_window_keeps_its_proportions(site, name, size):
    _, root = site
    window = Window(root)
    window.start(*size)
    window.wait(lambda s: s["status"].startswith("Каталог ещё не загружен"), "the listings done")
    window.screenshot(name)
    assert window.close() == 0
