"""The catalogue is fetched again only when it changed: -u sends the validators
of the catalogue it last accepted from that source, and a 304 keeps main.repo;
a changed catalogue, a main.repo changed on disk or another source list mean a
full download."""
import os
import time

import pytest

from catalog import qvpm


def catalogue_requests(server):
    return [e for e in server.log if e["path"].endswith("/repo")]


@pytest.fixture
def refreshed(site):
    cat, server, tree = site
    cat.sections["ed"] = {"name": "Editor", "category": "tools", "version": "1"}
    cat.parts = {"ed": {"ed.exe": "v1"}}
    cat.publish()
    # Published an hour ago: its Last-Modified is a validator (one as young as
    # the answer's Date is not).
    hour_ago = time.time() - 3600
    os.utime(cat.served / "repo", (hour_ago, hour_ago))
    code, out, err = qvpm(tree, "-u", server.url())
    assert code == 0, out + err
    code, out, err = qvpm(tree, "-u")  # now with the catalogue's own source list
    assert code == 0, out + err
    return cat, server, tree


def test_unchanged_catalogue_is_not_sent_again(refreshed):
    cat, server, tree = refreshed
    main = tree / "user" / "main.repo"
    before = main.read_bytes()
    local = (tree / "user" / "local.repo").read_text()
    assert "repo_etag = " in local and "repo_sha1 = " in local
    server.log.clear()
    body_before = server.body_bytes
    code, out, err = qvpm(tree, "-u")
    assert code == 0, out + err
    (request,) = catalogue_requests(server)
    assert request["if-none-match"] and request["if-modified-since"] and request["status"] == 304
    assert server.body_bytes == body_before
    assert main.read_bytes() == before
    # The run goes on as after a download: the list of what can be updated.
    assert out == "Обновление репозитория...\n.Доступны обновления для 0 пакетов.\n"
    code, out, _ = qvpm(tree, "-l")
    assert code == 0 and "ed" in out


def test_changed_catalogue_after_a_304_comes_whole(refreshed):
    cat, server, tree = refreshed
    assert qvpm(tree, "-u")[0] == 0  # a 304
    cat.sections["ed"]["version"] = "2"
    cat.publish()
    server.log.clear()
    code, out, err = qvpm(tree, "-u")
    assert code == 0, out + err
    (request,) = catalogue_requests(server)
    assert request["if-none-match"] and request["status"] == 200
    assert "version = 2" in (tree / "user" / "main.repo").read_text()
    server.log.clear()
    assert qvpm(tree, "-u")[0] == 0
    assert catalogue_requests(server)[0]["status"] == 304  # the new one is remembered


@pytest.mark.parametrize("doubt", ["main.repo changed", "another source list", "validators lost"])
def test_any_doubt_means_a_full_download(refreshed, doubt):
    cat, server, tree = refreshed
    main, local = tree / "user" / "main.repo", tree / "user" / "local.repo"
    args = ["-u"]
    if doubt == "main.repo changed":
        main.write_text(main.read_text().replace("version = 1", "version = 0"))
    elif doubt == "another source list":
        args.append(server.url("elsewhere"))
    else:
        local.write_text("\n".join(line for line in local.read_text().split("\n")
                                   if not line.startswith(("repo_etag", "repo_last_modified"))))
    server.log.clear()
    code, out, err = qvpm(tree, *args)
    assert code == 0, out + err
    (request,) = catalogue_requests(server)
    assert request["if-none-match"] is None and request["if-modified-since"] is None
    assert request["status"] == 200
    assert "version = 1" in main.read_text()
