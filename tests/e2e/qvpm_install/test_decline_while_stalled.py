"""Declining to close a running program while another archive is being
fetched ahead from a source that has stopped bringing anything, before its
answer's headers are complete or after them and a few body bytes: the run ends
at the answer (nothing installed, exit 1) instead of waiting for that source,
which keeps every silent-read limit from firing and outlasts the run's time in
the test."""
import os

import pytest

from catalog import file_states, qvpm
from programs import MARK, program_bytes, qvpm_answering, start_program, temp_archives

QUESTION = "В связи с обновлением, приложение (Editor) будет закрыто. Продолжить?"


SILENCES = [
    pytest.param("mute", {}, id="within-headers"),
    pytest.param("hush", {"bytes": 16}, id="within-body"),
]


@pytest.mark.parametrize("fault, options", SILENCES)
def test_declining_ends_the_run_while_a_fetch_waits_on_a_silent_source(site, leftovers, fault, options):
    cat, server, tree = site
    sleeper = program_bytes("sleeper")
    cat.sections["ed"] = {"name": "Editor", "category": "tools", "version": "1"}
    cat.sections["fx"] = {"name": "Effects", "category": "tools", "version": "1"}
    cat.parts["ed"] = {"ed.exe": sleeper}
    cat.parts["fx"] = {"fx.txt": "fx v1"}
    cat.publish()
    assert qvpm(tree, "-u", server.url())[0] == 0 and qvpm(tree, "-i", "ed", "fx")[0] == 0
    program = tree / "soft" / "tools" / "ed" / "ed.exe"
    leftovers.append(program)
    running = start_program(program)
    cat.sections["ed"]["version"] = cat.sections["fx"]["version"] = "2"
    cat.parts["ed"] = {"ed.exe": sleeper + MARK}
    cat.parts["fx"] = {"fx.txt": "fx v2", "more.bin": os.urandom(4096)}
    newer = cat.publish()
    assert qvpm(tree, "-u")[0] == 0
    server.fault(newer["fx"], fault, **options)

    before = file_states(tree)
    code, out, err, prompt = qvpm_answering(tree, "-i", "ed", "fx", ok=False)
    assert code == 1 and QUESTION in prompt and "[OK]" not in out, out + err
    assert f"/{newer['fx']}" in server.requests  # its fetch was under way
    assert running.poll() is None and file_states(tree) == before
    assert temp_archives(newer["ed"]) == [] and temp_archives(newer["fx"]) == []
