#!/usr/bin/env python3
"""Times two builds of the entry check (polyvet-check --entries) against each other, in turn.

    bench/compare-entry-builds.py OLD_POLYVET_CHECK NEW_POLYVET_CHECK [--build build/bench]
        [--sizes 50000,1000000] [--kinds plain,formats,untranslated,missing,findings] [--rounds 5]
        [--format text]

For every size the generator writes a pair, and bench/variant-pairs.py its
variants of the kinds given ("plain" is the generator's pair itself). In
every round the old and the new build check each pair one right after the
other, on cores 0-7 and on cores 0,1; a round's ratio is new over old, so
that a change of the machine's load between rounds falls on both alike. Each
row gives the median and range of the ratios of wall and of CPU time (user
+ system), each build's median wall and CPU time, and each build's peak
resident memory, with the load average at the end of the row's rounds.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from timing import run_measured  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
CORES = {"8": "0-7", "2": "0,1"}




def spread(values):
    return f"{statistics.median(values):.2f} ({min(values):.2f} to {max(values):.2f})"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old", type=Path)
    parser.add_argument("new", type=Path)
    parser.add_argument("--build", type=Path, default=ROOT / "build/bench")
    parser.add_argument("--sizes", default="50000,1000000")
    parser.add_argument("--kinds", default="plain,formats,untranslated,missing,findings")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--format", default="text")
    args = parser.parse_args()
    gen = str(args.build / "bench" / "polyvet-bench-gen")
    print("| entries | pair | cores | wall new / old | CPU new / old | wall (ms) old -> new | CPU (ms) old -> new "
          "| peak (MiB) old -> new | load |\n|---:|---|---|---|---|---|---|---|---:|", flush=True)
    with tempfile.TemporaryDirectory(dir=args.build) as scratch:
        for size in [int(s) for s in args.sizes.split(",")]:
            o, t = f"{scratch}/o{size}.po", f"{scratch}/t{size}.po"
            subprocess.run([gen, str(size), o, t], check=True)
            for kind in args.kinds.split(","):
                ko, kt = o, t
                if kind != "plain":
                    ko, kt = f"{scratch}/o{size}-{kind}.po", f"{scratch}/t{size}-{kind}.po"
                    subprocess.run([sys.executable, str(ROOT / "bench" / "variant-pairs.py"), kind, o, t, ko, kt],
                                   check=True)
                for cores_name, cores in CORES.items():
                    builds = {name: [str(build), "--entries", f"--format={args.format}", ko, kt]
                              for name, build in (("old", args.old), ("new", args.new))}
                    for command in builds.values():
                        run_measured(command, cores)
                    results = {"old": [], "new": []}
                    for _ in range(args.rounds):
                        for name, command in builds.items():
                            results[name].append(run_measured(command, cores))
                    old, new = results["old"], results["new"]

                    def median(rows, i):
                        return statistics.median(r[i] for r in rows) * (1000 if i < 2 else 1)

                    print(f"| {size:,} | {kind} | {cores_name} | {spread([n[0] / o[0] for o, n in zip(old, new)])} | "
                          f"{spread([n[1] / o[1] for o, n in zip(old, new)])} | "
                          f"{median(old, 0):.1f} -> {median(new, 0):.1f} | {median(old, 1):.1f} -> {median(new, 1):.1f} | "
                          f"{max(r[2] for r in old):.1f} -> {max(r[2] for r in new):.1f} | {os.getloadavg()[0]:.1f} |",
                          flush=True)


if __name__ == "__main__":
    main()
