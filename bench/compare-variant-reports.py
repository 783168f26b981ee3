#!/usr/bin/env python3
"""Compares the reports of two builds of polyvet-check byte for byte.

    bench/compare-variant-reports.py OLD_POLYVET_CHECK NEW_POLYVET_CHECK [--build build/bench]
        [--sizes 5000,50000] [--corpus DIR] [--quick]

Both builds check the same pairs, each in every parameter mode (0, 1, 2),
every output format (text, gnu, json, github, sarif), the line check and the
entry check (--entries, also with --check-accelerators and --check-header,
with --statistics, with --select, with --no-original, and with the
translation given twice), under LANG=de_DE.UTF-8 and LC_ALL=C. The pairs:
polyvet-bench-gen's at each size and their variants of bench/variant-pairs.py
(ISO-8859-1, every entry untranslated, every entry missing, format flags of
every language, findings in every entry, suppressions), and each translation
of the corpus against its folder's template. Standard output,
standard error and the exit status must agree; the first difference of each
command that differs is printed. Exit status 0 when all agree, 1 otherwise.
"""

import argparse
import itertools
import os
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
KINDS = ["latin1", "latin1-utf8", "untranslated", "missing", "formats", "findings", "suppressions"]


def pairs(build, sizes, corpus, scratch):
    gen = build / "bench" / "polyvet-bench-gen"
    for size in sizes:
        original, translated = scratch / f"o{size}.po", scratch / f"t{size}.po"
        subprocess.run([str(gen), str(size), str(original), str(translated)], check=True)
        yield original, translated
        for kind in KINDS:
            o, t = scratch / f"o{size}-{kind}.po", scratch / f"t{size}-{kind}.po"
            subprocess.run([sys.executable, str(ROOT / "bench" / "variant-pairs.py"), kind, str(original),
                            str(translated), str(o), str(t)], check=True)
            yield o, t
    if corpus and corpus.is_dir():
        for folder in sorted(p for p in corpus.rglob("*") if p.is_dir()):
            templates = sorted(folder.glob("*.pot"))
            if not templates:
                continue
            for translation in sorted(folder.glob("*.po")):
                yield templates[0], translation


def commands(original, translated, quick):
    modes = ["1"] if quick else ["0", "1", "2"]
    formats = ["text", "gnu", "json", "github", "sarif"]
    pair = [str(original), str(translated)]
    checks = [([], pair), (["--entries"], pair), (["--entries", "--check-accelerators", "--check-header"], pair),
              (["--entries", "--statistics"], pair), (["--entries", "--select=missing,untranslated,newlines"], pair),
              (["--entries", "--no-original"], pair), (["--entries"], pair + [str(translated)])]
    for mode, fmt, (check, files) in itertools.product(modes, formats, checks):
        if check or fmt in ("text", "gnu", "json"):
            yield check + ["--mode", mode, f"--format={fmt}"] + files


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old", type=Path)
    parser.add_argument("new", type=Path)
    parser.add_argument("--build", type=Path, default=ROOT / "build/bench")
    parser.add_argument("--sizes", default="5000,50000")
    parser.add_argument("--corpus", type=Path, default=ROOT.parent.parent / "shared" / "corpus")
    parser.add_argument("--quick", action="store_true", help="mode 1 only")
    args = parser.parse_args()
    sizes = [int(s) for s in args.sizes.split(",") if s]
    locales = [dict(os.environ, LANG="de_DE.UTF-8"), dict(os.environ, LC_ALL="C")]
    locales[0].pop("LC_ALL", None)
    compared = differ = 0
    with tempfile.TemporaryDirectory() as scratch:
        for original, translated in pairs(args.build, sizes, args.corpus, Path(scratch)):
            for command, env in itertools.product(commands(original, translated, args.quick), locales):
                old = subprocess.run([str(args.old)] + command, capture_output=True, env=env)
                new = subprocess.run([str(args.new)] + command, capture_output=True, env=env)
                compared += 1
                for what, a, b in (("stdout", old.stdout, new.stdout), ("stderr", old.stderr, new.stderr)):
                    if a != b:
                        differ += 1
                        at = first_difference(a, b)
                        print(f"DIFFERENT {what} at byte {at} ({len(a)} against {len(b)} bytes): "
                              f"{' '.join(command)} [{env.get('LC_ALL') or env.get('LANG')}]")
                        print(f"  old: {a[max(0, at - 80):at + 120]!r}\n  new: {b[max(0, at - 80):at + 120]!r}")
                if old.returncode != new.returncode:
                    differ += 1
                    print(f"DIFFERENT exit status {old.returncode} against {new.returncode}: {' '.join(command)}")
    print(f"{compared} commands compared, {differ} differences")
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
