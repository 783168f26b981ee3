#!/usr/bin/python3
"""Holds the line check's reports of two builds against each other, byte for byte.

    bench/compare-reports.py OLD_POLYVET_CHECK NEW_POLYVET_CHECK CORPUS [--generated FOLDER ...]
                             [--locales C.UTF-8,de_DE.UTF-8,tr_TR.UTF-8] [--modes 0,1,2] [--formats text]

Each template of the corpus (every .pot, searched in its folders) is checked
against each translation (.po) beside it, in every mode, output format
(text, gnu, json) and locale, by both builds; so is every pair of a folder given with --generated
(original-N.po against translated-N.po, as polyvet-bench-gen writes them).
A pair's standard output, standard error and exit status must be the same.
Prints one line per difference and a closing count; exits 1 when any pair
differs.
"""

import argparse
import os
import subprocess
import sys
from pathlib import Path


def corpus_pairs(corpus):
    for template in sorted(Path(corpus).rglob("*.pot")):
        for translation in sorted(template.parent.glob("*.po")):
            yield template, translation


def generated_pairs(folder):
    for original in sorted(Path(folder).glob("original-*.po")):
        translated = original.with_name(original.name.replace("original-", "translated-"))
        if translated.exists():
            yield original, translated


def run(check, mode, output, original, translated, locale):
    env = dict(os.environ, LANG=locale, LC_ALL="", LC_COLLATE="")
    done = subprocess.run([check, "-m", str(mode), "-f", output, str(original), str(translated)],
                          capture_output=True, env=env)
    return done.returncode, done.stdout, done.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("corpus")
    parser.add_argument("--generated", action="append", default=[])
    parser.add_argument("--locales", default="C.UTF-8,de_DE.UTF-8,tr_TR.UTF-8")
    parser.add_argument("--modes", default="0,1,2")
    parser.add_argument("--formats", default="text")
    args = parser.parse_args()

    pairs = list(corpus_pairs(args.corpus))
    for folder in args.generated:
        pairs += list(generated_pairs(folder))
    compared = differ = 0
    for original, translated in pairs:
        for locale in args.locales.split(","):
            for mode in (int(m) for m in args.modes.split(",")):
                for output in args.formats.split(","):
                    old = run(args.old, mode, output, original, translated, locale)
                    new = run(args.new, mode, output, original, translated, locale)
                    compared += 1
                    if old != new:
                        differ += 1
                        print(f"differs: {original} {translated} mode {mode} format {output} LANG={locale} "
                              f"(exit {old[0]} / {new[0]}, {len(old[1])} / {len(new[1])} bytes)")
    print(f"{compared} reports compared ({len(pairs)} pairs), {differ} differ")
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
