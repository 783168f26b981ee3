#!/usr/bin/env python3
"""The entry check (polyvet-check --entries) against its goals, on 8 cores
(taskset -c 0-7) and on 2 (taskset -c 0,1): wall time, CPU time (user +
system) and peak resident memory of each run, next to msgfmt -c on the
translation, for polyvet-bench-gen's pair and its variants of
bench/variant-pairs.py at each size.

    bench/run-entry-goals.py [--build build/bench] [--sizes 50000,1000000] [--rounds 5] [--write]

In every round each command runs once, in turn, after one warm-up run of
each (msgfmt's rounds after the others', so that no command of ours waits
seconds for its turn and starts cold); the table gives medians and the range
of the round's ratios. The
limits: memory within 2.5 times the pair plus 64 MiB; ISO-8859-1 within 1.5
times the same text in UTF-8 (time and memory); --entries at least 20 times
faster than msgfmt -c on 8 cores and 12 times on 2, with the format flags
spread over every language. With --write it replaces its own section of
docs/BENCHMARKS.md.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from timing import run_measured, write_section  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
BEGIN = "<!-- written by bench/run-entry-goals.py -->"
END = "<!-- end of what bench/run-entry-goals.py writes -->"
CORES = {"8": "0-7", "2": "0,1"}
KINDS = ["", "formats", "latin1", "latin1-utf8", "untranslated", "missing", "findings"]




def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, default=ROOT / "build/bench")
    parser.add_argument("--sizes", default="50000,1000000")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--write", action="store_true")
    args = parser.parse_args()
    check = str(args.build / "cli" / "polyvet-check")
    gen = str(args.build / "bench" / "polyvet-bench-gen")
    lines = []
    with tempfile.TemporaryDirectory(dir=args.build) as scratch:
        for size in [int(s) for s in args.sizes.split(",")]:
            o, t = f"{scratch}/o{size}.po", f"{scratch}/t{size}.po"
            subprocess.run([gen, str(size), o, t], check=True)
            pairs = {}
            for kind in KINDS:
                if kind:
                    ko, kt = f"{scratch}/o{size}-{kind}.po", f"{scratch}/t{size}-{kind}.po"
                    subprocess.run([sys.executable, str(ROOT / "bench" / "variant-pairs.py"), kind, o, t, ko, kt],
                                   check=True)
                else:
                    ko, kt = o, t
                pairs[kind or "plain"] = (ko, kt)
            commands = {}
            for name, (ko, kt) in pairs.items():
                commands[name] = [check, "--entries", ko, kt]
            for name in ("plain", "formats"):
                commands["msgfmt " + name] = ["msgfmt", "-c", "-o", "/dev/null", pairs[name][1]]
            for cores_name, cores in CORES.items():
                results = {name: [] for name in commands}
                for command in commands.values():
                    run_measured(command, cores)
                # msgfmt's rounds come after the others': interleaved with
                # them, its seconds-long runs would leave the command after
                # it alone to start on memory the system has taken back,
                # and that one command would be measured cold, the rest warm.
                for group in ([n for n in commands if not n.startswith("msgfmt ")],
                              [n for n in commands if n.startswith("msgfmt ")]):
                    for _ in range(args.rounds):
                        for name in group:
                            results[name].append(run_measured(commands[name], cores))
                load = os.getloadavg()[0]

                def med(name, i):
                    return statistics.median(r[i] for r in results[name])

                def ratios(a, b, i):
                    values = [x[i] / y[i] for x, y in zip(results[a], results[b])]
                    return statistics.median(values), min(values), max(values)

                for name, (ko, kt) in pairs.items():
                    pair = (os.path.getsize(ko) + os.path.getsize(kt)) / 2**20
                    limit = 2.5 * pair + 64
                    peak = max(r[2] for r in results[name])
                    walls = [r[0] * 1000 for r in results[name]]
                    row = (f"| {size:,} | {name} | {cores_name} | {pair:.1f} | {med(name, 0) * 1000:.1f} "
                           f"({min(walls):.1f} to {max(walls):.1f}) | {med(name, 1) * 1000:.1f} | {peak:.1f} | "
                           f"{limit:.1f} | {peak / limit:.2f} |")
                    extra = ""
                    if "msgfmt " + name in results:
                        m, lo, hi = ratios("msgfmt " + name, name, 0)
                        extra = f" msgfmt -c {med('msgfmt ' + name, 0) * 1000:.0f} ms: {m:.1f}x ({lo:.1f} to {hi:.1f})"
                    if name == "latin1":
                        m, lo, hi = ratios("latin1", "latin1-utf8", 0)
                        mm = peak / max(r[2] for r in results["latin1-utf8"])
                        extra = f" / UTF-8: time {m:.2f} ({lo:.2f} to {hi:.2f}), memory {mm:.2f}"
                    lines.append(row + f" {extra.strip()} | {load:.1f} |")
                    print(lines[-1], flush=True)
    header = ("| entries | pair | cores | pair (MiB) | wall (ms), median (range) | CPU (ms) | peak (MiB) | "
              "limit (MiB) | peak / limit | against | load |\n|---:|---|---|---:|---:|---:|---:|---:|---:|---|---:|")
    text = "\n".join([header] + lines)
    if args.write:
        section = (f"{BEGIN}\n### The entry check against its goals\n\nWritten by `bench/run-entry-goals.py` "
                   f"({args.rounds} rounds, `LANG=de_DE.UTF-8`, each command once in turn in every round, msgfmt -c in rounds of its own after them).\n\n"
                   f"{text}\n\n{END}\n")
        write_section(ROOT / "docs" / "BENCHMARKS.md", BEGIN, END, section)


if __name__ == "__main__":
    main()
