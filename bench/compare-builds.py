#!/usr/bin/python3
"""Times two builds of polyvet-check against each other on the same unchanged catalogues, in turn.

    bench/compare-builds.py OLD_POLYVET_CHECK NEW_POLYVET_CHECK [--build build/bench] [--rounds 11]
        [--sizes 50000,1000000] [--write]

For every size the generator writes a pair of catalogues into a scratch
folder of the build tree. In every round the old and the new build check the
pair one after the other, the line check and the entry check (--entries), on
all cores and on two (taskset -c 0,1); a round's ratio is new over old, so
that a change of the machine's speed between rounds falls on both alike. The
table gives each build's median wall time and the median and range of the
ratios. With --write it replaces its own section of docs/BENCHMARKS.md.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from timing import run_once, write_section  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
BEGIN = "<!-- written by bench/compare-builds.py -->"
END = "<!-- end of what bench/compare-builds.py writes -->"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old", type=Path)
    parser.add_argument("new", type=Path)
    parser.add_argument("--build", type=Path, default=ROOT / "build/bench")
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--sizes", default="50000,1000000")
    parser.add_argument("--write", action="store_true", help="write the section of docs/BENCHMARKS.md")
    args = parser.parse_args()

    env = {"LC_ALL": "C"}
    scratch = Path(tempfile.mkdtemp(prefix="compare-builds-", dir=args.build))
    rows = []
    try:
        for entries in (int(size) for size in args.sizes.split(",")):
            original = scratch / f"default-{entries}.po"
            translated = scratch / f"de-{entries}.po"
            subprocess.run([args.build / "bench/polyvet-bench-gen", str(entries), original, translated], check=True)
            for cores in (None, "0,1"):
                for check in ([], ["--entries"]):
                    pin = ["taskset", "-c", cores] if cores else []
                    old = pin + [str(args.old)] + check + [str(original), str(translated)]
                    new = pin + [str(args.new)] + check + [str(original), str(translated)]
                    run_once(old, env)
                    run_once(new, env)
                    olds, news, ratios = [], [], []
                    for _ in range(args.rounds):
                        a = run_once(old, env)
                        b = run_once(new, env)
                        olds.append(a)
                        news.append(b)
                        ratios.append(b / a)
                    rows.append((entries, cores or "all", "entries" if check else "lines", statistics.median(olds),
                                 statistics.median(news), statistics.median(ratios), min(ratios), max(ratios)))
                    print(*rows[-1], flush=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    load = os.getloadavg()[0]
    lines = [BEGIN, "## Unchanged files: two builds in turn", "",
             f"Written by `bench/compare-builds.py` ({args.rounds} rounds, the old and the new build in turn in "
             f"each, `LC_ALL=C`, load average {load:.1f} at the end). The ratio is the new build's time over "
             "the old one's, round by round.", "",
             "| entries | cores | check | old (ms) | new (ms) | ratio, median | ratio, range |",
             "|---:|---|---|---:|---:|---:|---|"]
    for entries, cores, check, old, new, ratio, low, high in rows:
        lines.append(f"| {entries:,} | {cores} | {check} | {old * 1000:.1f} | {new * 1000:.1f} | {ratio:.3f} | "
                     f"{low:.2f} to {high:.2f} |")
    lines += ["", END]
    text = "\n".join(lines) + "\n"
    print(text)
    if args.write:
        write_section(ROOT / "docs/BENCHMARKS.md", BEGIN, END, text)


if __name__ == "__main__":
    main()
