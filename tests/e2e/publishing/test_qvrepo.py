"""qvrepo's refusals and warnings, one row each: what a publisher who follows
the README literally would otherwise only find out from stuck users."""
import os
import shutil

import pytest

import qvtest
from publishing import TEST_SEED, qvrepo

SOURCES = "[_meta]\nsources = http://127.0.0.1:1/\n"
GOOD = "[_cat:tools]\nname = Tools\nicon = t.ico\n[ed]\nname = Ed\nversion = 1\ncategory = tools\n" + SOURCES


def prepare(folder):
    """A work folder with a part to pack, the test seed, a seed of another key
    and an existing key pair."""
    (folder / "hello").mkdir()
    (folder / "hello" / "hello.exe").write_text("a program")
    (folder / "parts").mkdir()
    shutil.copy(TEST_SEED, folder / "test.seed")
    (folder / "keys").mkdir()
    (folder / "keys" / "seed").write_bytes(b"s" * 32)
    (folder / "keys" / "pub").write_bytes(b"p" * 32)
    (folder / "cipher.key").write_bytes(bytes(range(255)))
    assert qvrepo(["keygen", "own/seed", "own/pub"], folder)[0] == 0


# (arguments, catalogue text or None, exit code, texts on stderr, texts not on stderr, files that must be there)
ROWS = [
    (["keygen", "keys/seed", "keys/pub"], None, 1,
     ["keys/seed exists: keygen does not overwrite a deployment's keys", "--force writes new ones"], [], []),
    (["keygen", "fresh/seed", "fresh/pub"], None, 0, [], ["warning"], ["fresh/seed", "fresh/pub"]),
    (["pack", "hello", "made/parts"], None, 0,
     ["warning: the archives are enciphered with the public test deployment's cipher key"], [], ["made/parts"]),
    (["pack", "hello", "parts", "--cipher-key", "cipher.key"], None, 0, [], ["warning"], []),
    (["publish", "main.repo", "parts", "site", "--seed", "test.seed"], "[ed]\nname = Ed\nversion = 1\ncategory = t\n",
     1, ["catalogue main.repo names no package server", "--no-sources"], [], []),
    (["publish", "main.repo", "parts", "site", "--seed", "test.seed", "--no-sources"],
     "[_cat:t]\nname = T\nicon = i\n[ed]\nname = Ed\nversion = 1\ncategory = t\n", 0, [], ["package ["], ["site/repo"]),
    (["publish", "main.repo", "parts", "site", "--seed", "test.seed"], "[ed\nname = Ed\n" + SOURCES, 1,
     ['does not load: line 1 ("[ed" is no section header): keys before the first section (nameless package)'], [],
     []),
    (["publish", "main.repo", "parts", "site", "--seed", "test.seed"], "; a comment first\n" + GOOD, 1,
     ['does not load: line 1 ("; a comment first" is no section header)'], [], []),
    (["publish", "main.repo", "parts", "site", "--seed", "test.seed"], "\ufeff" + GOOD, 1,
     ["does not load: line 1 (a byte-order mark first): keys before the first section"], [], []),
    (["publish", "main.repo", "parts", "site", "--seed", "test.seed"],
     GOOD + "[noname]\nversion = 1\ncategory = tools\n[loose]\nname = Loose\nversion = 2\n"
     "[root]\nname = R\nversion = 1\ntype = root\n[ghost.part]\nname = G\n[odd]\nname = O\nversion = 1\ncategory = x\n",
     0,
     ["warning: main.repo:10: package [noname] has no name",
      'warning: main.repo:13: package [loose] has no category: its button would go to a bar file named ".bar"',
      "warning: main.repo:16: package [root] has no category\n",
      "warning: main.repo:20: part [ghost.part] has no package [ghost]: clients skip it",
      "warning: main.repo:22: package [odd] has its button on bar x, which has no section [_cat:x]",
      "warning: the catalogue is signed with the public test deployment's seed",
      "warning: the archives are enciphered with the public test deployment's cipher key"],
     ["[ed]", "package [root] has no category: its button"], ["site/repo"]),
    (["publish", "main.repo", "parts", "site", "--seed", "test.seed"], GOOD.replace("tools\n[", "tools\nsha1 = " + "ab" * 20 + "\n["),
     1, ["main.repo:8: part " + "ab" * 20 + " named in the catalogue is missing from parts"], [], []),
    (["publish", "main.repo", "parts", "site", "--seed", "own/seed", "--cipher-key", "cipher.key"], GOOD, 0,
     ["warning: the seed's public key is not the one this build's qvpm trusts"], ["public test deployment"],
     ["site/repo"]),
]


NAMES = ["keygen-over-keys", "keygen-fresh", "pack-makes-folder-warns-test-key", "pack-own-key",
         "publish-without-sources", "publish-no-sources", "publish-broken-header", "publish-comment-first", "publish-byte-order-mark",
         "publish-warnings", "publish-missing-part", "publish-foreign-seed"]


@pytest.mark.parametrize("args,catalogue,code,said,unsaid,made", ROWS, ids=NAMES)
def test_refusals_and_warnings(tmp_path, args, catalogue, code, said, unsaid, made):
    prepare(tmp_path)
    if catalogue is not None:
        (tmp_path / "main.repo").write_text(catalogue)
    before = {p: (tmp_path / p).read_bytes() for p in ("keys/seed", "keys/pub")}
    got, out, err = qvrepo(args, tmp_path)
    assert got == code, (out, err)
    for text in said:
        assert text in err, err
    for text in unsaid:
        assert text not in err, err
    for path in made:
        assert (tmp_path / path).exists(), path
    if code != 0:
        assert not (tmp_path / "site" / "repo").exists()  # a refusal publishes nothing
        assert {p: (tmp_path / p).read_bytes() for p in before} == before


def test_keygen_makes_the_seed_private_and_says_where_the_public_key_goes(tmp_path):
    code, out, err = qvrepo(["keygen", "k/seed", "k/pub"], tmp_path)
    assert code == 0, err
    assert "wrote the signing seed k/seed" in out and "wrote the public key k/pub" in out
    assert "-DQV_REPO_PUBLIC_KEY_FILE=" in out and out.strip().endswith("pub")
    if not qvtest.IS_WINDOWS:
        assert (tmp_path / "k" / "seed").stat().st_mode & 0o777 == 0o600
        # --force replaces a seed that had been left readable, and makes it private again
        os.chmod(tmp_path / "k" / "seed", 0o644)
    old = (tmp_path / "k" / "seed").read_bytes()
    code, out, err = qvrepo(["keygen", "k/seed", "k/pub", "--force"], tmp_path)
    assert code == 0, err
    assert (tmp_path / "k" / "seed").read_bytes() != old
    if not qvtest.IS_WINDOWS:
        assert (tmp_path / "k" / "seed").stat().st_mode & 0o777 == 0o600
