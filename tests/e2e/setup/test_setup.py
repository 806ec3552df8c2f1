"""scripts/setup against stand-ins for dpkg-query, dpkg and apt-get: which
packages count as missing (unknown to dpkg, removed, half-installed), what it
installs, and that it stays quiet when everything is there."""
import os
import re
import subprocess

import pytest

import qvtest

SETUP = os.path.join(qvtest.SOURCE_DIR, "scripts", "setup")

# dpkg-query -W: a line per package dpkg knows, exit 1 when one is unknown (as
# dpkg-query does). apt-get install: marks its packages installed in the table.
FAKE_DPKG_QUERY = r'''#!/bin/sh
shift 2  # -W -f=...
rc=0
for p in "$@"; do
  line=$(grep "^$p " "$STATUS_TABLE")
  if [ -n "$line" ]; then echo "$line"; else echo "dpkg-query: no packages found matching $p" >&2; rc=1; fi
done
exit $rc
'''
FAKE_APT = r'''#!/bin/sh
echo "apt-get $*" >> "$CALLS"
[ "$1" = install ] || exit 0
for p in "$@"; do
  case "$p" in -*|install) ;; *) grep -v "^$p " "$STATUS_TABLE" > "$STATUS_TABLE.new"
    echo "$p install ok installed" >> "$STATUS_TABLE.new"; mv "$STATUS_TABLE.new" "$STATUS_TABLE" ;; esac
done
'''
FAKE_DPKG = '#!/bin/sh\necho "dpkg $*" >> "$CALLS"\n'
FAKE_SUDO = '#!/bin/sh\nexec "$@"\n'


def needed_packages():
    """The package list as setup declares it (both arrays)."""
    text = open(SETUP).read()
    names = []
    for block in re.findall(r"^(?:packages|wine_packages)=\(([^)]*)\)", text, re.M):
        names += block.split()
    return names


@pytest.fixture
def world(tmp_path):
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    for name, body in (("dpkg-query", FAKE_DPKG_QUERY), ("apt-get", FAKE_APT), ("dpkg", FAKE_DPKG),
                       ("sudo", FAKE_SUDO)):
        (bin_dir / name).write_text(body)
        (bin_dir / name).chmod(0o755)
    table, calls = tmp_path / "status", tmp_path / "calls"
    calls.write_text("")

    def run(statuses, *args):
        """statuses: {package: dpkg status}; packages not named are installed."""
        lines = []
        for p in needed_packages():
            status = statuses.get(p, "install ok installed")
            if status is not None:
                lines.append(f"{p} {status}")
        table.write_text("".join(line + "\n" for line in lines))
        env = dict(os.environ, PATH=f"{bin_dir}:{os.environ['PATH']}", STATUS_TABLE=str(table), CALLS=str(calls))
        done = subprocess.run([SETUP, *args], env=env, capture_output=True, text=True, timeout=60)
        return done.returncode, done.stdout, done.stderr, calls.read_text().splitlines()

    return run


UNKNOWN = None  # dpkg has never heard of it


@pytest.mark.parametrize("statuses, missing", [
    ({}, []),
    ({"xdotool": UNKNOWN}, ["xdotool"]),
    ({"xdotool": "deinstall ok config-files"}, ["xdotool"]),
    ({"wine64": "install ok half-installed"}, ["wine64"]),
    ({"ccache": "install ok unpacked", "unzip": "purge ok not-installed"}, ["ccache", "unzip"]),
    ({"cmake": UNKNOWN, "python3-pytest": UNKNOWN, "xvfb": "install reinstreq half-installed"},
     ["cmake", "python3-pytest", "xvfb"]),
])
def test_missing_packages_are_the_ones_not_fully_installed(world, statuses, missing):
    code, out, err, calls = world(statuses, "--missing")
    assert (code, out.split(), calls) == (0, missing, []), err


def test_everything_present_is_quiet_and_installs_nothing(world):
    code, out, err, calls = world({})
    assert (code, out, err, calls) == (0, "setup: all packages present\n", "", [])


def test_missing_ones_are_installed_wine_without_recommends(world):
    code, out, err, calls = world({"xdotool": UNKNOWN, "wine64": "deinstall ok config-files"})
    assert code == 0, out + err
    assert out.startswith("setup: installing xdotool wine64\n") and out.endswith("setup: done\n")
    installs = [c for c in calls if c.startswith("apt-get install")]
    assert installs == ["apt-get install -y -qq --reinstall xdotool",
                        "apt-get install -y -qq --reinstall --no-install-recommends wine64"]
    assert calls[0] == "dpkg --configure -a"


def test_a_package_that_did_not_install_fails_setup(world, tmp_path):
    # apt-get that installs nothing: the second look still finds it missing.
    (tmp_path / "bin" / "apt-get").write_text('#!/bin/sh\necho "apt-get $*" >> "$CALLS"\n')
    code, out, err, _ = world({"xdotool": UNKNOWN})
    assert code == 1 and "setup: still not installed: xdotool" in err, out + err
