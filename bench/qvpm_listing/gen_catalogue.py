#!/usr/bin/python3
"""Writes a package catalogue in the repository's INI form: categories,
top-level packages with the usual keys (one multi-line description each) and
sub-packages "[parent.sub]". Deterministic for a given seed."""
import argparse
import random


def package_lines(rng, pid, categories):
    size = rng.randint(1, 400) / 10
    return [
        f"[{pid}]",
        f"name = Package {pid.upper()}",
        f"version = {rng.randint(1, 9)}.{rng.randint(0, 30)}",
        f"category = {rng.choice(categories)}",
        f"description = tool number {pid} for everyday work",
        f"size = {size}",
        f"build_date = 2024-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d}",
        f"sha1 = {rng.getrandbits(160):040x}",
        "description_lic = GPL",
        'description_long = """',
        f"  The package {pid} does useful things.",
        "  Second line of the long description.",
        '"""',
        "assoc_f4 = txt,ini,log",
        "",
    ]


def sub_lines(rng, pid, sub):
    return [
        f"[{pid}.{sub}]",
        f"name = Part {sub} of {pid}",
        f"size = {rng.randint(1, 90) / 10}",
        "",
    ]


def generate(packages, subs, seed):
    rng = random.Random(seed)
    categories = [f"Cat{i}" for i in range(20)]
    lines = []
    for cat in categories:
        lines += [f"[_cat:{cat}]", f"name = Category {cat}", f"icon = %VARNIX_PATH%\\user\\bars\\{cat}.ico", ""]
    ids = [f"p{i:05d}" for i in range(packages)]
    for pid in ids:
        lines += package_lines(rng, pid, categories)
    for i in range(subs):
        lines += sub_lines(rng, ids[i % packages], f"s{i // packages}")
    lines += ["[_meta]", "sources = http://127.0.0.1:1", ""]
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--packages", type=int, default=20000)
    ap.add_argument("--subs", type=int, default=30000)
    ap.add_argument("--seed", type=int, default=3)
    args = ap.parse_args()
    with open(args.out, "w", encoding="utf-8", newline="\n") as f:
        f.write(generate(args.packages, args.subs, args.seed))


if __name__ == "__main__":
    main()
