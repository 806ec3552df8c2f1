"""Sources as users write them: an IPv6 literal with a port works like any
other address; a source with a query or a fragment is refused on the error
stream instead of fetching some web page."""
from catalog import Catalogue, make_tree, qvpm
from pkgserver import PackageServer


def test_an_ipv6_literal_source_serves_catalogue_and_archive(tmp_path):
    work = tmp_path / "work"
    work.mkdir()
    tree = make_tree(tmp_path / "host")
    with PackageServer(work / "served", ipv6=True) as server:
        assert server.url().startswith("http://[::1]:")
        cat = Catalogue(work, server.url())
        cat.categories = {"tools": ("Tools", "tools.ico")}
        cat.sections["ed"] = {"name": "Editor", "category": "tools"}
        cat.parts = {"ed": {"ed.exe": "v1"}}
        cat.publish()
        code, out, err = qvpm(tree, "-u", server.url())
        assert code == 0 and "Скачать из" not in out, out + err
        code, out, err = qvpm(tree, "-i", "ed")
        assert code == 0 and "[OK] ed установлен" in out, out + err
    assert (tree / "soft" / "tools" / "ed" / "ed.exe").read_bytes() == b"v1"


def test_a_source_with_a_query_is_refused(site):
    cat, server, tree = site
    cat.sections["_meta"]["sources"] = f'"""\n{server.url()}/?mirror=1\n{server.url()}\n"""'
    cat.sections["ed"] = {"name": "Editor", "category": "tools"}
    cat.parts = {"ed": {"ed.exe": "v1"}}
    cat.publish()
    assert qvpm(tree, "-u", server.url())[0] == 0
    server.log.clear()
    code, out, err = qvpm(tree, "-i", "ed")
    assert code == 0 and "[OK] ed установлен" in out, out + err
    assert f"source refused (a query or a fragment has no place in a source): {server.url()}/?mirror=1" in err
    assert "Скачать из 1-го источника не удалось" not in out
    assert all("?" not in e["path"] for e in server.log)
