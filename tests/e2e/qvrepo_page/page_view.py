"""Publishing a catalogue with qvrepo and reading back what its page shows.
Used by the tests beside it and by bench/qvrepo_page."""
import os
import subprocess

SEED = os.path.join("tests", "fixtures", "deploy", "repo_signing.seed")

# What the page shows, read from its document: per category section its heading
# and per package row the texts a person sees.
VIEW = """
(() => [...document.querySelectorAll("section.category")].map((s) => ({
  category: s.querySelector("h2").firstChild.textContent,
  count: s.querySelector("h2 .count").textContent,
  packages: [...s.querySelectorAll("li.pkg")].map((li) => ({
    name: li.querySelector(".name").textContent,
    meta: li.querySelector(".meta").textContent,
    description: li.querySelector(".desc") ? li.querySelector(".desc").textContent : null,
    parts: [...li.querySelectorAll(".part")].map((p) => p.textContent),
    install: li.querySelector(".install code").textContent,
  })),
})))()
"""

CHIPS = """
[...document.querySelectorAll("#categories .chip")].filter((c) => !c.hidden)
  .map((c) => [c.firstChild.textContent, c.lastChild.textContent, c.getAttribute("aria-pressed")])
"""


def publish(qvrepo, source_dir, catalogue_text, folder):
    """Writes the catalogue and publishes it into folder/out; returns that
    folder and qvrepo's standard error."""
    os.makedirs(os.path.join(folder, "parts"), exist_ok=True)
    catalogue = os.path.join(folder, "main.repo")
    with open(catalogue, "w", encoding="utf-8") as out:
        out.write(catalogue_text)
    out_dir = os.path.join(folder, "out")
    proc = subprocess.run([qvrepo, "publish", catalogue, os.path.join(folder, "parts"), out_dir,
                           "--seed", os.path.join(source_dir, SEED), "--no-sources"],
                          capture_output=True, timeout=300, check=False)
    if proc.returncode != 0:
        raise RuntimeError(f"qvrepo publish failed: {proc.stderr!r}")
    return out_dir, proc.stderr.decode("utf-8", "replace")


def file_url(path):
    return "file://" + os.path.abspath(path)
