"""One release for the whole folder: scripts/release into a temporary folder with
a package server's address as its source; the server serves nothing until a test
points it at the release's repo/ folder."""
import os
import shutil
import sys

import pytest

import qvtest

# The catalogue helpers of the installation tests (publishing with qvrepo, the
# download cipher) serve these tests too.
sys.path.insert(0, os.path.join(qvtest.SOURCE_DIR, "tests", "e2e", "qvpm_install"))

from pkgserver import PackageServer  # noqa: E402
from release_run import release  # noqa: E402


@pytest.fixture(scope="session")
def server(tmp_path_factory):
    with PackageServer(tmp_path_factory.mktemp("served")) as served:
        yield served


@pytest.fixture(scope="session")
def first_release(tmp_path_factory, server):
    """(folder, stdout) of a release whose catalogue names the server as its source."""
    out = tmp_path_factory.mktemp("first") / "release"
    yield out, release(out, "--source", server.url())
    shutil.rmtree(out, ignore_errors=True)  # some 60 MB, debug information mostly


@pytest.fixture
def release_folder(tmp_path):
    """A folder for a further release, removed after the test."""
    yield tmp_path / "release"
    shutil.rmtree(tmp_path / "release", ignore_errors=True)
