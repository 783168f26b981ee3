#!/usr/bin/python3
"""Times one template against a folder of translations; writes its own section of docs/BENCHMARKS.md.

    cmake --preset bench && cmake --build --preset bench
    bench/run-folder-benchmarks.py [--build build/bench] [--runs 7] [--corpus ../shared/corpus]

Two folders: 50 translations of one generated 5,000-entry template
(polyvet-bench-gen with one seed and 50 variants), and the five
translations of the git catalogue in the corpus (when present). On each:
polyvet-check on the folder in one run, a shell loop running polyvet-check
once per file, and shell loops of GNU gettext's msgcmp -N and msgfmt -c
over the same files. All on every core and on two (taskset -c 0,1), the
commands taken in turn in every round, medians of the rounds.
"""

import argparse
import os
import shutil
import subprocess
import sys
from pathlib import Path

import timing

ROOT = Path(__file__).resolve().parent.parent
BEGIN = "<!-- folder benchmarks: written by bench/run-folder-benchmarks.py -->"
END = "<!-- end of folder benchmarks -->"
ENV = {"LANG": "de_DE.UTF-8", "LC_ALL": "", "LC_COLLATE": ""}
COMMANDS = ["folder, one run", "one run per file", "msgcmp -N per file", "msgfmt -c per file"]


def rotate(commands, rounds):
    return timing.rotate({name: (command, ENV) for name, command in commands.items()}, rounds)


def loop(body):
    """A shell loop over the folder's .po files; "$1" the template, "$2" the folder."""
    return ["sh", "-c", 'for f in "$2"/*.po; do ' + body + '; done; true', "loop"]


def commands(check, template, folder, cores):
    prefix = ["taskset", "-c", cores] if cores else []
    return {
        "folder, one run": prefix + [check, "-m", "1", template, folder],
        "one run per file": prefix + loop(f'"{check}" -m 1 "$1" "$f"') + [template, folder],
        "msgcmp -N per file": prefix + loop('msgcmp -N "$f" "$1"') + [template, folder],
        "msgfmt -c per file": prefix + loop('msgfmt -c -o /dev/null "$f"') + [template, folder],
    }


def generated(build, work):
    folder = work / "folder-5000"
    template = work / "folder-5000-template.pot"
    if not folder.exists():
        folder.mkdir(parents=True)
        for variant in range(1, 51):
            subprocess.run([build / "bench/polyvet-bench-gen", "5000", template, folder / f"lang{variant:02}.po",
                            "20240601", str(variant)], check=True)
    return template, folder


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, default=ROOT / "build/bench")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--corpus", type=Path, default=ROOT.parent / "shared/corpus")
    parser.add_argument("--docs", type=Path, default=ROOT / "docs")
    args = parser.parse_args()
    check = str(args.build / "cli/polyvet-check")
    work = args.build / "bench-catalogues"
    work.mkdir(parents=True, exist_ok=True)
    sets = [("50 generated translations, 5,000 entries",) + generated(args.build, work)]
    git = args.corpus / "git"
    if (git / "git.pot").exists():
        # The template stays outside the folder, as a .pot would anyway.
        folder = work / "folder-git"
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir()
        for po in sorted(git.glob("*.po")):
            os.symlink(po, folder / po.name)
        sets.append(("git: 5 translations of the corpus", git / "git.pot", folder))
    load = os.getloadavg()
    results = []
    for name, template, folder in sets:
        files = sorted(folder.glob("*.po"))
        size = sum(f.stat().st_size for f in files) + template.stat().st_size
        for cores in (None, "0,1"):
            print(f"  {name}, cores {cores or 'all'}", file=sys.stderr)
            results.append((name, len(files), size, cores or f"all ({os.cpu_count()})",
                            rotate(commands(check, str(template), str(folder), cores), args.runs)))

    out = [BEGIN, "", "## A folder of translations", ""]
    w = out.append
    w("`bench/run-folder-benchmarks.py`: one template against a folder of translations. `polyvet-check` on the")
    w("folder in one run (the template loaded and joined once, the translations checked side by side), next")
    w("to shell loops that run `polyvet-check`, `msgcmp -N` or `msgfmt -c` once per file. Mode 1 under")
    w(f"`LANG=de_DE.UTF-8`; the commands in turn in each of {args.runs} rounds, medians, output to /dev/null.")
    w(f"Load average (1 minute) {load[0]:.1f} at the start and {os.getloadavg()[0]:.1f} at the end on {os.cpu_count()} cores;")
    w("where other work ran at the same time, single figures vary by some per cent; the ratios are what to read.")
    w("")
    w("| folder | files | MiB | cores | folder, one run (ms) | one run per file (ms) | msgcmp -N per file (ms) "
      "| msgfmt -c per file (ms) | msgcmp / folder | per file / folder |")
    w("|---|---:|---:|---|---:|---:|---:|---:|---:|---:|")
    goals = []
    for name, count, size, cores, t in results:
        one = t["folder, one run"]
        w(f"| {name} | {count} | {size / 2**20:.1f} | {cores} | " + " | ".join(f"{t[c] * 1000:.1f}" for c in COMMANDS)
          + f" | {t['msgcmp -N per file'] / one:.1f}x | {t['one run per file'] / one:.1f}x |")
        goals.append((name, cores, t["msgcmp -N per file"] / one, t["one run per file"] / one))
    w("")
    w("Goals: the folder in one run at least 10x faster than the `msgcmp -N` loop and at least 3x faster")
    w("than the loop of one `polyvet-check` run per file, on two cores as on all. What one run saves over")
    w("the loop is, per file, the program's start, the collator and loading, joining and hashing the")
    w("template; the work each translation needs (most of it hashing the translation's lines for its")
    w("index) is the same in both. On two cores, where the loop's runs use both cores too, that leaves")
    w("the folder near 3x: at 5,000 entries a translation costs about as much as the saved start.")
    w("")
    w("| folder | cores | msgcmp -N / folder (goal 10x) | one run per file / folder (goal 3x) |")
    w("|---|---|---:|---:|")
    for name, cores, msgcmp, per_file in goals:
        w(f"| {name} | {cores} | {msgcmp:.1f}x | {per_file:.1f}x |")
    w("")
    w(END)
    text = "\n".join(out) + "\n"
    timing.write_section(args.docs / "BENCHMARKS.md", BEGIN, END, text)
    print(text)


if __name__ == "__main__":
    main()
