# Puts the shared helpers (tests/e2e/lib/qvtest.py) on the import path of every
# end-to-end test, keeps one wine session for the run, and kills whatever a test
# started through the helpers and left running.
import os
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))

import qvtest  # noqa: E402


@pytest.fixture(scope="session", autouse=True)
def _wine_session():
    qvtest.wine_session_begin()
    yield
    qvtest.cleanup()
    qvtest.wine_session_end()


@pytest.fixture(autouse=True)
def _no_leftovers():
    yield
    qvtest.cleanup()
