"""A catalogue the client refuses: the specified lines stay as they are, and
the error stream says beside the reason what its publisher must mend (the key
that signed it, the line before its first section)."""
import pytest

import qvtest
from pkgserver import PackageServer
from publishing import TEST_SEED, qvpm_dest, qvrepo

REFUSED = "Распаковать из 1-го источника не удалось, следующий...\nОшибка: не удалось обновить репозиторий:\n\t не удалось скачать файл\n"
OTHER_KEY = "verify failed\nthe catalogue is signed by another key than this program trusts (signed with the public key "
UNKNOWN = ("verify failed\nthe catalogue's signature does not verify with the key this program trusts: it is signed by "
           "another key, or it was changed after it was signed\n")


def published(folder, url, seed):
    (folder / "ed").mkdir()
    (folder / "ed" / "ed.exe").write_text("v1")
    code, sha1, err = qvrepo(["pack", "ed", "parts"], folder)
    assert code == 0, err
    (folder / "main.repo").write_text(f"[_cat:tools]\nname = Tools\nicon = t.ico\n[ed]\nname = Ed\nversion = 1\n"
                                      f"category = tools\nsha1 = {sha1.strip()}\n[_meta]\nsources = {url}\n")
    code, out, err = qvrepo(["publish", "main.repo", "parts", "site", "--seed", seed], folder)
    assert code == 0, err
    return err


def resign_old_format(folder, seed):
    """The served catalogue signed again as publications before the signer's key
    was written beside it (no second signature, no key)."""
    target = lambda p: qvtest.winpath(folder / p) if qvtest.IS_WINDOWS else str(folder / p)
    code, out, err = qvtest.run("qvcatsign", ["read", target("site"), target("served.repo")])
    assert code == 0, err
    code, out, err = qvtest.run("qvcatsign", ["write", target("served.repo"), target("site"), target(seed), "--no-sig2"])
    assert code == 0, err


@pytest.mark.parametrize("old_format,expected", [(False, OTHER_KEY), (True, UNKNOWN)], ids=["with-key", "older-format"])
def test_catalogue_signed_by_another_key(tmp_path, old_format, expected):
    site = tmp_path / "site"
    site.mkdir()
    with PackageServer(site) as server:
        assert qvrepo(["keygen", "own.seed", "own.pub"], tmp_path)[0] == 0
        warning = published(tmp_path, server.url(), "own.seed")
        assert "the seed's public key is not the one this build's qvpm trusts" in warning
        if old_format:
            resign_old_format(tmp_path, "own.seed")
        tree = tmp_path / "host"
        (tree / "user").mkdir(parents=True)
        code, out, err = qvpm_dest(tree, "-u", server.url())
    assert code == 0
    assert out == "Обновление репозитория...\n." + REFUSED, out
    assert expected in err, err
    assert not (tree / "user" / "main.repo").exists()


def test_catalogue_signed_with_the_trusted_key_says_nothing_more(tmp_path):
    site = tmp_path / "site"
    site.mkdir()
    with PackageServer(site) as server:
        published(tmp_path, server.url(), TEST_SEED)
        tree = tmp_path / "host"
        (tree / "user").mkdir(parents=True)
        code, out, err = qvpm_dest(tree, "-u", server.url())
    assert code == 0 and "Доступны обновления для 0 пакетов." in out, out + err
    assert "another key" not in err


def test_catalogue_with_a_broken_first_header_names_its_line(tmp_path):
    """qvrepo refuses to sign it; signed by other means, the client refuses it
    with its own text and names the line beside it."""
    site = tmp_path / "site"
    site.mkdir()
    with PackageServer(site) as server:
        published(tmp_path, server.url(), TEST_SEED)
        (tmp_path / "broken.repo").write_text(f"[ed\nname = Ed\n[_meta]\nsources = {server.url()}\n")
        target = lambda p: qvtest.winpath(tmp_path / p) if qvtest.IS_WINDOWS else str(tmp_path / p)
        seed = qvtest.winpath(TEST_SEED) if qvtest.IS_WINDOWS else TEST_SEED
        code, out, err = qvtest.run("qvcatsign", ["write", target("broken.repo"), target("site"), seed])
        assert code == 0, err
        tree = tmp_path / "host"
        (tree / "user").mkdir(parents=True)
        code, out, err = qvpm_dest(tree, "-u", server.url())
    assert code == 0
    assert out == "Обновление репозитория...\n." + REFUSED, out
    assert ('main.repo: Безымянный пакет\nmain.repo: line 1 ("[ed") is no section header: keys before the first section\n'
            in err), err
