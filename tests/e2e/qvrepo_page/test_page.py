"""The web page that `qvrepo publish` writes beside the archives (index.html and
packages.json), in headless Chromium: what it lists, how the filter narrows it,
that catalogue text stays text, that it works from the folder and from a web
server, and at a phone's width. Screenshots land in
<build>/artifacts/qvrepo_page/ for a person to look at."""
import functools
import http.server
import json
import os
import re
import threading
import urllib.request

import pytest

import chromium
import page_view
import qvtest

pytestmark = qvtest.native_only

EVIL_NAME = "Evil <img src=x onerror=\"document.title='pwned'\">"
EVIL_DESCRIPTION = "<script>document.title='pwned'</script> & <b>bold</b> text"

CATALOGUE = f"""[_cat:Editors]
name = Редакторы
icon = e.ico

[_cat:Net]
name = Network & <i>web</i>

[_cat:Unused]
name = Nobody here

[edit]
name = EditX
version = 2.1
category = Editors
description = text editor
size = 3.2

[edit.help]
size = 0.5
description = help files

[edit.lang]
description = translations

[fetch]
name = Fetcher
version = 0.3
category = Net
description = downloads files
size = 12

[evil]
name = {EVIL_NAME}
version = 1</script>
category = Net
description = {EVIL_DESCRIPTION}

[my tool]
description = an id with a blank

[_meta]
sources = http://127.0.0.1:1

[_qvpm]
name = qvpm
description = text editor of the package manager itself
"""


def pkg(name, meta, description, install, parts=()):
    return {"name": name, "meta": meta, "description": description, "parts": list(parts), "install": install}


EDIT = pkg("EditX", "edit · 2.1 · 3.7 MB", "text editor", "qvpm -i edit", ["help", "lang"])
FETCH = pkg("Fetcher", "fetch · 0.3 · 12 MB", "downloads files", "qvpm -i fetch")
EVIL = pkg(EVIL_NAME, "evil · 1</script> · 0.0 MB", EVIL_DESCRIPTION, "qvpm -i evil")
MY_TOOL = pkg("my tool", "my tool · 0.0 MB", "an id with a blank", 'qvpm -i "my tool"')

WHOLE = [
    {"category": "Network & <i>web</i>", "count": "2", "packages": [EVIL, FETCH]},
    {"category": "Редакторы", "count": "1", "packages": [EDIT]},
    {"category": "Other", "count": "1", "packages": [MY_TOOL]},
]


def artifacts():
    folder = os.path.join(os.environ.get("QV_BUILD_DIR") or "/tmp", "artifacts", "qvrepo_page")
    os.makedirs(folder, exist_ok=True)
    return folder


@pytest.fixture(scope="module")
def browser():
    if not chromium.available():
        pytest.fail(f"{chromium.BINARY} is missing: scripts/setup installs Debian's chromium")
    with chromium.Chromium() as b:
        yield b


@pytest.fixture(scope="module")
def published(tmp_path_factory):
    folder = tmp_path_factory.mktemp("published")
    out, err = page_view.publish(qvtest.exe("qvrepo"), qvtest.SOURCE_DIR, CATALOGUE, str(folder))
    # Only what qvrepo says about the catalogue's keys and the test deployment;
    # nothing about the page.
    assert [line for line in err.splitlines()
            if "public test deployment" not in line and not re.search(r"main\.repo:\d+: ", line)] == []
    return out


@pytest.fixture
def page(browser, published):
    with browser.new_page(width=1280, height=900) as p:
        p.goto(page_view.file_url(os.path.join(published, "index.html")))
        yield p
        p.drain()
        assert p.problems == []  # no script error, console error, policy violation or dialog


def test_files_beside_the_archives(published):
    assert sorted(os.listdir(published)) == ["index.html", "packages.json", "repo"]
    with open(os.path.join(published, "packages.json"), encoding="utf-8") as f:
        data = json.load(f)
    assert [c["name"] for c in data["categories"]] == ["Network & <i>web</i>", "Nobody here", "Редакторы", ""]
    assert [p["id"] for p in data["packages"]] == ["edit", "evil", "fetch", "my tool"]
    assert data["packages"][1]["description"] == EVIL_DESCRIPTION
    with open(os.path.join(published, "index.html"), encoding="utf-8") as f:
        html = f.read()
    assert "<script>document" not in html and "<img src=x" not in html


def test_lists_the_catalogue(page):
    assert page.evaluate(page_view.VIEW) == WHOLE
    assert page.evaluate(page_view.CHIPS) == [
        ["All", "4", "true"], ["Network & <i>web</i>", "2", "false"], ["Редакторы", "1", "false"],
        ["Other", "1", "false"]]
    assert page.evaluate("document.getElementById('summary').textContent") == "4 packages in 3 categories"


def shown(page):
    return [p["install"].removeprefix("qvpm -i ") for c in page.evaluate(page_view.VIEW) for p in c["packages"]]


def test_filter_narrows_as_one_types(page):
    page.click("#filter")
    steps = [("e", ["evil", "fetch", "edit"]),
             ("d", ["evil", "edit"]),  # evil's description ends in "pwned"
             ("i", ["edit"])]
    for char, expected in steps:
        page.type(char)
        assert shown(page) == expected, char
    page.type(" zzz")
    assert shown(page) == []
    assert page.evaluate("document.getElementById('empty').textContent") == "No package matches “edi zzz”."
    for _ in range(len("edi zzz")):
        page.key("Backspace", 8)
    assert page.evaluate(page_view.VIEW) == WHOLE


@pytest.mark.parametrize("typed, expected, summary", [
    ("DOWNLOADS", ["fetch"], "1 of 4 packages"),      # case does not matter
    ("lang", ["edit"], "1 of 4 packages"),            # a part's id
    ("lang editor", ["edit"], "1 of 4 packages"),     # every word, anywhere
    ("<b>", ["evil"], "1 of 4 packages"),
    ("qvpm", [], "0 of 4 packages"),                  # hidden packages stay hidden
])
def test_filter_words(page, typed, expected, summary):
    page.click("#filter")
    page.type(typed)
    assert shown(page) == expected
    assert page.evaluate("document.getElementById('summary').textContent") == summary


def test_category_chip_narrows_and_widens(page):
    page.click("#categories .chip:nth-child(2)")
    view = page.evaluate(page_view.VIEW)
    assert [c["category"] for c in view] == ["Network & <i>web</i>"]
    page.click("#filter")
    page.type("fetch")
    assert shown(page) == ["fetch"]
    assert page.evaluate(page_view.CHIPS)[1] == ["Network & <i>web</i>", "1", "true"]
    page.click("#categories .chip:nth-child(2)")
    assert shown(page) == ["fetch"]
    assert page.evaluate(page_view.CHIPS)[0] == ["All", "1", "true"]


def test_catalogue_text_stays_text(page):
    evil = page.evaluate("(() => { const li = document.querySelector('li.pkg[data-id=\"evil\"]');"
                         " return [li.querySelector('.name').textContent, li.querySelector('.desc').textContent,"
                         " li.querySelector('.desc').children.length]; })()")
    assert evil == [EVIL_NAME, EVIL_DESCRIPTION, 0]
    assert page.evaluate("document.title") == "Quenvale packages"
    assert page.evaluate("document.scripts.length") == 2
    assert page.evaluate("document.querySelectorAll('img, b, i').length") == 0


def test_copy_the_install_command(browser, page):
    browser.send("Browser.grantPermissions", {"permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
    page.click("li.pkg[data-id='my tool'] button.copy")
    page.evaluate("new Promise((r) => setTimeout(r, 100))", await_promise=True)
    assert page.evaluate("document.querySelector(\"li.pkg[data-id='my tool'] button.copy\").textContent") == "Copied"
    assert page.evaluate("navigator.clipboard.readText()", await_promise=True) == 'qvpm -i "my tool"'


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def test_served_by_a_web_server(browser, published):
    handler = functools.partial(QuietHandler, directory=published)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        with browser.new_page() as p:
            p.goto(f"http://127.0.0.1:{server.server_port}/index.html")
            assert p.evaluate(page_view.VIEW) == WHOLE
            # The page itself fetches nothing (its policy forbids it); other
            # readers take packages.json from the same folder.
            with urllib.request.urlopen(f"http://127.0.0.1:{server.server_port}/packages.json", timeout=10) as r:
                assert len(json.load(r)["packages"]) == 4
            p.drain()
            assert p.problems == []
    finally:
        server.shutdown()
        server.server_close()


@pytest.mark.parametrize("width, height, mobile, name", [
    (1280, 900, False, "desktop.png"),
    (390, 844, True, "phone.png"),
])
def test_readable_at_any_width(browser, published, width, height, mobile, name):
    with browser.new_page(width=width, height=height, mobile=mobile) as p:
        p.goto(page_view.file_url(os.path.join(published, "index.html")))
        # Nothing wider than the screen, the body text at a readable size, and
        # every copy button on the screen.
        assert p.evaluate("document.documentElement.scrollWidth") <= width
        assert p.evaluate("parseFloat(getComputedStyle(document.querySelector('.desc')).fontSize)") >= 14
        rights = p.evaluate("[...document.querySelectorAll('button.copy')].map((b) => b.getBoundingClientRect().right)")
        assert rights and max(rights) <= width
        p.screenshot(os.path.join(artifacts(), name))


def test_long_catalogue_in_batches(browser, tmp_path):
    count = 1000
    text = "[_cat:Bulk]\nname = Bulk\n\n" + "".join(
        f"[pkg{i:04d}]\nname = Package {i}\ncategory = Bulk\ndescription = number {i}\n\n" for i in range(count))
    out, _ = page_view.publish(qvtest.exe("qvrepo"), qvtest.SOURCE_DIR, text, str(tmp_path))
    with browser.new_page(width=1280, height=900) as p:
        p.goto(page_view.file_url(os.path.join(out, "index.html")))
        rows = "document.querySelectorAll('li.pkg').length"
        first = p.evaluate(rows)
        assert 0 < first < count
        # Scrolling to the end adds rows until every package is there, in order.
        for _ in range(count):
            if p.evaluate(rows) == count:
                break
            p.evaluate("window.scrollTo(0, document.body.scrollHeight);"
                       " new Promise((r) => requestAnimationFrame(() => setTimeout(r, 20)))", await_promise=True)
        assert p.evaluate("[...document.querySelectorAll('li.pkg')].map((li) => li.dataset.id)") == [
            f"pkg{i:04d}" for i in range(count)]
        assert p.evaluate("document.querySelector('section.category h2 .count').textContent") == "1,000"
        p.click("#filter")  # scrolls back to it: the header stays on screen
        p.type("number 999")
        assert shown(p) == ["pkg0999"]
        p.drain()
        assert p.problems == []
