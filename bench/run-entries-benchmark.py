#!/usr/bin/env python3
# The entry check (polyvet-check --entries) on the benchmarks' 50,000-entry
# pair, next to msgfmt -c on the translation and the line check on the pair:
# medians and best of RUNS runs after a warm-up, in turn in each round, on
# all cores and on cores 0 and 1; peak memory of the entry check.
#
#   bench/run-entries-benchmark.py [BUILD_DIR] [RUNS]
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build/bench"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
check = os.path.join(build, "cli", "polyvet-check")
gen = os.path.join(build, "bench", "polyvet-bench-gen")
env = dict(os.environ, LANG="de_DE.UTF-8")
env.pop("LC_ALL", None)

with tempfile.TemporaryDirectory() as scratch:
    original, translated = os.path.join(scratch, "default.po"), os.path.join(scratch, "de.po")
    subprocess.run([gen, "50000", original, translated], check=True)
    pair = (os.path.getsize(original) + os.path.getsize(translated)) / 2**20
    commands = {
        "entries": [check, "--entries", original, translated],
        "msgfmt -c": ["msgfmt", "-c", "-o", "/dev/null", translated],
        "line check": [check, original, translated],
    }
    for cores in (None, "0,1"):
        times = {name: [] for name in commands}
        for r in range(runs + 1):
            for name, command in commands.items():
                full = (["taskset", "-c", cores] if cores else []) + command
                start = time.perf_counter()
                subprocess.run(full, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
                if r:
                    times[name].append((time.perf_counter() - start) * 1000)
        med = {name: statistics.median(t) for name, t in times.items()}
        best = {name: min(t) for name, t in times.items()}
        print(f"| {cores or 'all'} | {pair:.1f} | {med['entries']:.1f} ({best['entries']:.1f}) | "
              f"{med['msgfmt -c']:.1f} ({best['msgfmt -c']:.1f}) | {med['line check']:.1f} | "
              f"{med['msgfmt -c'] / med['entries']:.1f}x |")
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    subprocess.run(commands["entries"], stdout=subprocess.DEVNULL, env=env)
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
    print(f"peak {peak:.1f} MiB, limit {3 * pair + 64:.1f} MiB")
