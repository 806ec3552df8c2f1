"""The package manager's entry as a user meets it: usage and exit codes, the
unknown action, replace-u16, the confirmation box, the single-instance rule."""
import os
import shutil
import sys

import pytest

import qvtest
from qvtest import IS_WINDOWS, native_only, windows_only

sys.path.insert(0, os.path.dirname(__file__))
from helpers import path_arg, run_on_terminal  # noqa: E402

USAGE_HEAD = "\nqvpm - менеджер пакетов для Varnix - Quenvale \t[ 24.2.1 ]\n\n".encode()


@pytest.fixture
def qvpm(tmp_path):
    """qvpm copied into root/user of a fresh host tree, as it is installed."""
    user = tmp_path / "root" / "user"
    user.mkdir(parents=True)
    target = user / os.path.basename(qvtest.exe("qvpm"))
    shutil.copy(qvtest.exe("qvpm"), target)
    return str(target)


@pytest.mark.parametrize("args, code, stderr", [
    ([], 1, b""),
    (["-i"], 1, b""),
    (["-r"], 1, b""),
    (["-nonsense"], 0, "Неизвестное действие:  -nonsense\n".encode()),
])
def test_usage_and_exit_codes(qvpm, args, code, stderr):
    got, out, err = qvtest.run(qvpm, args)
    assert got == code
    assert out.startswith(USAGE_HEAD)
    assert out.endswith("qvpm -lis [filter] - краткий список установленных пакетов\n".encode())
    assert err == stderr


def utf16(text, bom=True):
    return (b"\xff\xfe" if bom else b"") + text.encode("utf-16-le")


@pytest.mark.parametrize("before, pairs, after", [
    (utf16("a b a", bom=False), ["a >> b", "b >> c"], utf16("c c c")),
    (utf16("Привет, мир"), ["мир >> Varnix"], utf16("Привет, Varnix")),
    (b"\xfe\xff" + "xy".encode("utf-16-be"), ["y >> z"], utf16("xz")),
    # no separator, or nothing to search for: the pair changes nothing
    (utf16("keep"), ["keep", " >> x", ""], utf16("keep")),
], ids=["no-mark-chained", "cyrillic", "big-endian", "pairs-without-effect"])
def test_replace_u16_rewrites_the_file_with_a_mark(qvpm, tmp_path, before, pairs, after):
    target = tmp_path / "text.txt"
    target.write_bytes(before)
    code, out, err = qvtest.run(qvpm, ["replace-u16", path_arg(target)] + pairs)
    assert code == 0
    assert target.read_bytes() == after
    assert err.decode().splitlines() == pairs  # each pair echoed on the error stream


@pytest.mark.parametrize("args", [["missing.txt", "a >> b"], []])
def test_replace_u16_without_a_file_reports_and_exits_zero(qvpm, tmp_path, args):
    code, out, err = qvtest.run(qvpm, ["replace-u16"] + args, cwd=tmp_path)
    assert code == 0
    assert err.startswith(b"Error: ")
    assert not (tmp_path / "missing.txt").exists()


@windows_only
@pytest.mark.parametrize("press, code", [("OK", 0), ("Cancel", 1)])
def test_messagebox_action_answers_with_the_exit_code(qvpm, press, code):
    got, out, err, box = qvtest.run_answering(qvpm, ["messagebox", "Продолжить установку?"],
                                              press=press)
    assert box["caption"] == "Внимание"
    assert box["text"] == "Продолжить установку?"
    assert sorted(box["buttons"]) == ["Cancel", "OK"]
    assert got == code


@native_only
@pytest.mark.parametrize("answer, code", [("y", 0), ("n", 1)])
def test_messagebox_action_asks_on_the_terminal(qvpm, answer, code):
    got, out, terminal = run_on_terminal([qvpm, "messagebox", "Продолжить?"], answer=answer)
    assert "[Внимание]".encode() in terminal and "Продолжить?".encode() in terminal
    assert got == code


@native_only
def test_messagebox_without_a_terminal_is_cancel(qvpm):
    code, out, err = qvtest.run(qvpm, ["messagebox", "x"])
    assert code == 1


def second_instance(qvpm):
    return qvtest.run(qvpm, ["-l"])


def test_second_instance_refuses(qvpm):
    refusal = "Ошибка: уже запущен другой экземпляр qvpm\n".encode()
    if IS_WINDOWS:
        first = qvtest.start(qvpm, ["messagebox", "first"])
        qvtest.boxwatch(os.path.basename(qvpm))  # the first instance waits at its box
        code, out, err = second_instance(qvpm)
        qvtest.boxwatch(os.path.basename(qvpm), press="Cancel")
        assert qvtest.stop(first)[0] == 1
    else:
        seen = {}
        run_on_terminal([qvpm, "messagebox", "first"], answer="n",
                        hold=lambda: seen.update(result=second_instance(qvpm)))
        code, out, err = seen["result"]
    assert (code, out) == (1, refusal)


@windows_only
def test_russian_text_reads_correctly_on_a_windows_console(qvpm):
    code, screen, err = qvtest.run("console_reader", [qvtest.winpath(qvpm)])
    lines = screen.decode("utf-8").splitlines()
    assert code == 1
    assert lines[1].startswith("qvpm - менеджер пакетов для Varnix - Quenvale")
    assert lines[1].endswith("[ 24.2.1 ]")
    assert "qvpm -lis [filter] - краткий список установленных пакетов" in lines
