# boxwatch on a real MessageBoxW: reading only, pressing by label, and timing out.
import json

import pytest

from qvtest import boxwatch, run_answering, start, stop, windows_only

pytestmark = windows_only


@pytest.mark.parametrize("label, answer", [("OK", 1), ("&cancel", 2)])
def test_boxwatch_reads_the_box_and_presses_the_named_button(label, answer):
    code, out, _, box = run_answering("hostclient", ["msgbox", "Проверка", "Первая строка\nsecond"],
                                      press=label)
    assert code == answer and json.loads(out.decode().split()[-1]) == {"answer": answer}
    assert box["exit_code"] == 0 and box["found"] and box["class"] == "#32770"
    assert box["caption"] == "Проверка" and box["text"] == "Первая строка\nsecond"
    assert box["buttons"] == ["OK", "Cancel"]
    assert box["pressed_id"] == answer and box["closed"]


def test_boxwatch_only_reads_when_told_nothing_and_reports_a_missing_button():
    proc = start("hostclient", ["msgbox", "Read only", "text"])
    seen = boxwatch("hostclient.exe")
    assert seen["exit_code"] == 0 and seen["caption"] == "Read only" and "pressed" not in seen
    missing = boxwatch("hostclient.exe", press="Retry")
    assert missing["exit_code"] == 3 and missing["error"] == "no such button"
    pressed = boxwatch("hostclient.exe", press_id=1)
    assert pressed["hwnd"] == seen["hwnd"] and pressed["pressed"] == "OK"
    assert stop(proc)[0] == 1


def test_boxwatch_fails_when_nothing_appears():
    result = boxwatch("no-such-program.exe", timeout=0.5)
    assert result["exit_code"] == 1 and result["found"] is False
