"""A served catalogue and a host tree for each test; programs that a test leaves
running in the tree (started again by qvpm itself) are ended afterwards."""
import pytest

from catalog import Catalogue, make_tree
from pkgserver import PackageServer
from programs import end_program


@pytest.fixture
def site(tmp_path):
    with PackageServer(tmp_path / "work" / "served") as server:
        (tmp_path / "work").mkdir()
        cat = Catalogue(tmp_path / "work", server.url())
        cat.categories = {"tools": ("Tools", "tools.ico")}
        yield cat, server, make_tree(tmp_path / "host")


@pytest.fixture
def leftovers():
    """A list of program paths to end after the test."""
    paths = []
    yield paths
    for path in paths:
        if path.exists():
            end_program(path)
