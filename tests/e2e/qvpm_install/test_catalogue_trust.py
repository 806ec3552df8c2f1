"""Trust in the catalogue beyond its SHA-1: the archives' "sha256" keys, the
second signature (required once seen) and the serial that must not go back.
Catalogues are published with qvrepo; qvcatsign re-signs a served catalogue
as older publications were (no "sha256", no serial, no second signature) or
with a forged key."""
import hashlib
import re

import pytest

from catalog import file_states, qvpm, served_catalogue, sign_served

REFUSED = "Ошибка: не удалось обновить репозиторий:\n\t не удалось скачать файл\n"


def old_format(text):
    """The catalogue as publications before the new keys wrote it."""
    return re.sub(r"(?m)^(sha256|serial) = .*\n", "", text)


def trust_file(tree):
    path = tree / "user" / "catalogue.trust"
    return path.read_text() if path.exists() else None


def serial_of(text):
    return int(re.search(r"(?m)^serial = (\d+)$", text).group(1))


def add_editor(cat, version):
    cat.sections["ed"] = {"name": "Editor", "category": "tools", "version": version}
    cat.parts["ed"] = {"ed.exe": version}


def test_old_format_then_new_format_each_accepted(site):
    cat, server, tree = site
    add_editor(cat, "1")
    cat.icons = cat.workdir / "icons.db"
    cat.icons.write_bytes(b"ICONS")
    cat.publish()
    old = old_format(served_catalogue(cat))
    assert "sha256" not in old and "serial" not in old
    sign_served(cat, old, second_signature=False)
    code, out, err = qvpm(tree, "-u", server.url())
    assert code == 0 and "Доступны обновления для 0 пакетов." in out, out + err
    assert (tree / "user" / "main.repo").read_text() == old
    assert (tree / "user" / "main.icons").read_bytes() == b"ICONS"
    assert trust_file(tree) is None  # nothing new was seen: nothing is remembered
    code, out, err = qvpm(tree, "-i", "ed")
    assert code == 0 and "[OK] ed установлен" in out, out + err

    add_editor(cat, "2")
    cat.publish()  # the new format: sha256 keys, a serial, the second signature
    new = served_catalogue(cat)
    assert new.count("sha256 = ") == 2  # the editor's archive and the icon database
    code, out, err = qvpm(tree, "-u", "all")
    assert code == 0, out + err
    assert (tree / "user" / "main.repo").read_text() == new
    assert (tree / "soft" / "tools" / "ed" / "ed.exe").read_text() == "2"
    assert trust_file(tree) == f"[catalogue]\nsecond_signature = true\nserial = {serial_of(new)}\n"


def test_archive_whose_sha256_differs_is_refused(site):
    cat, server, tree = site
    add_editor(cat, "1")
    cat.sections["other"] = {"name": "Other", "category": "tools"}
    cat.parts["other"] = {"other.exe": "another archive"}
    cat.icons = cat.workdir / "icons.db"
    cat.icons.write_bytes(b"ICONS")
    sha = cat.publish()
    text = served_catalogue(cat)
    digests = dict(re.findall(r"(?m)^sha1 = (\w+)\nsha256 = (\w+)$", text))
    # The editor's entry names its archive by SHA-1 but carries the other
    # archive's SHA-256, as if the mirror served a second file with the
    # editor's SHA-1; so does the icon database's.
    forged = text.replace(digests[sha["ed"]], digests[sha["other"]])
    icons_sha1 = hashlib.sha1(b"ICONS").hexdigest()
    forged = forged.replace(digests[icons_sha1], "0" * 64)
    sign_served(cat, forged)
    code, out, err = qvpm(tree, "-u", server.url())
    assert code == 0, out + err
    assert "Warning: icons db:  не сопадает хэш!" in out
    assert not (tree / "user" / "main.icons").exists()
    assert "[_icons]" not in (tree / "user" / "local.repo").read_text()

    before = file_states(tree)
    code, out, err = qvpm(tree, "-i", "ed")
    assert code == 1
    assert "Ошибка: не удалсь установить пакет ed: не сопадает хэш!" in out
    assert f"hash: {sha['ed']}" in err  # the SHA-1 did match
    assert file_states(tree) == before

    code, out, err = qvpm(tree, "-i", "other")  # an archive whose digests agree
    assert code == 0 and "[OK] other установлен" in out, out + err


def test_second_signature_stripped_after_one_was_seen_is_refused(site):
    cat, server, tree = site
    add_editor(cat, "1")
    cat.publish()
    assert qvpm(tree, "-u", server.url())[0] == 0
    accepted = trust_file(tree)
    assert "second_signature = true" in accepted
    main = (tree / "user" / "main.repo").read_bytes()

    text = served_catalogue(cat).replace("version = 1", "version = 1-stripped")
    sign_served(cat, text, second_signature=False)
    code, out, err = qvpm(tree, "-u")
    assert code == 0 and out.endswith(REFUSED), out + err
    assert "Распаковать из 1-го источника не удалось, следующий..." in out
    assert "sig2 missing" in err
    assert (tree / "user" / "main.repo").read_bytes() == main
    assert trust_file(tree) == accepted

    sign_served(cat, text)  # the same catalogue with both signatures
    code, out, err = qvpm(tree, "-u")
    assert code == 0 and "Доступны обновления" in out, out + err
    assert "version = 1-stripped" in (tree / "user" / "main.repo").read_text()


def test_older_serial_is_refused_and_changes_nothing(site):
    cat, server, tree = site
    add_editor(cat, "1.0-vulnerable")
    cat.publish()
    vulnerable = (cat.served / "repo").read_bytes()
    assert qvpm(tree, "-u", server.url())[0] == 0
    assert qvpm(tree, "-i", "ed")[0] == 0

    add_editor(cat, "2.0-fixed")
    cat.publish()
    code, out, err = qvpm(tree, "-u", "all")
    assert code == 0, out + err
    assert (tree / "soft" / "tools" / "ed" / "ed.exe").read_text() == "2.0-fixed"

    # A mirror replays the older, validly signed catalogue.
    (cat.served / "repo").write_bytes(vulnerable)
    before = file_states(tree)
    code, out, err = qvpm(tree, "-u", "all")
    assert code == 0 and out.endswith(REFUSED), out + err
    newer = serial_of((tree / "user" / "main.repo").read_text())
    assert re.search(rf"catalogue serial \d+ is older than {newer}", err)
    assert file_states(tree) == before  # main.repo, local.repo, the installed files, catalogue.trust
    assert (tree / "soft" / "tools" / "ed" / "ed.exe").read_text() == "2.0-fixed"


DAMAGES = {
    "deleted": None,
    "emptied": b"",
    "cut": lambda text: text[:len(text) // 2],
    "overwritten": b"\x00\xffnot a trust file\n",
    "serial-garbled": lambda text: text.replace(b"serial = ", b"serial = x"),
}


@pytest.mark.parametrize("damage", list(DAMAGES))
def test_a_lost_or_damaged_trust_file_keeps_the_floor_of_the_accepted_catalogue(site, damage):
    cat, server, tree = site
    add_editor(cat, "1.0-vulnerable")
    cat.publish()
    vulnerable = (cat.served / "repo").read_bytes()
    assert qvpm(tree, "-u", server.url())[0] == 0
    assert qvpm(tree, "-i", "ed")[0] == 0
    add_editor(cat, "2.0-fixed")
    cat.publish()
    code, out, err = qvpm(tree, "-u", "all")
    assert code == 0, out + err
    newer = serial_of((tree / "user" / "main.repo").read_text())
    accepted = f"[catalogue]\nsecond_signature = true\nserial = {newer}\n"
    assert trust_file(tree) == accepted

    path = tree / "user" / "catalogue.trust"
    form = DAMAGES[damage]
    if form is None:
        path.unlink()
    else:
        path.write_bytes(form(path.read_bytes()) if callable(form) else form)
    (cat.served / "repo").write_bytes(vulnerable)  # a mirror replays the older catalogue
    code, out, err = qvpm(tree, "-u", "all")
    assert code == 0 and out.endswith(REFUSED), out + err
    assert "catalogue.trust" in err and "main.repo" in err  # said, not silent
    assert trust_file(tree) == accepted  # written again from the floor
    assert serial_of((tree / "user" / "main.repo").read_text()) == newer

    path.unlink()  # a catalogue without the second signature is refused too
    text = served_catalogue(cat).replace("serial = ", "serial = 9")
    sign_served(cat, text, second_signature=False)
    code, out, err = qvpm(tree, "-u")
    assert code == 0 and out.endswith(REFUSED) and "sig2 missing" in err, out + err
    assert (tree / "soft" / "tools" / "ed" / "ed.exe").read_text() == "2.0-fixed"
