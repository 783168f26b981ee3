#!/usr/bin/python3
"""Measures the line check against its goals: cores busy, CPU time, fresh pages and peak memory.

    cmake --preset bench && cmake --build --preset bench
    bench/run-line-goals.py [--build build/bench] [--reference OTHER_POLYVET_CHECK] [--rounds 11]
                            [--pause 20] [--cold-rounds 3] [--write-docs]

On the pairs of polyvet-bench-gen (1,000,000 and 50,000 entries, written into
a scratch folder of the build tree) and on the sample pair of examples/, on
eight cores (taskset -c 0-7) and on two (taskset -c 0,1): polyvet-check in
modes 0, 1 and 2, the reference build (when given) in the same modes, cat and
wc -l on both files, and msgcmp -N where a goal names it. The commands take
turns in every round after one warm-up run each; each figure is the median
over the rounds of the command's own process as the kernel counts it when it
ends (os.wait4): wall time, CPU time (user and system), cores busy (CPU time
over wall time), minor faults (pages first touched) and peak resident memory.
Then, after a pause of --pause seconds before each, --cold-rounds first runs
of the 1,000,000-entry pair, the two builds in turn: the kernel then has to
find and clear fresh pages.

Prints the figures and the goals as measured; --write-docs puts them into the
section of docs/BENCHMARKS.md between this runner's markers.
"""

import argparse
import json
import os
import shutil
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from timing import generate, run_usage, with_environment, write_section  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
ENV = {"LANG": "de_DE.UTF-8", "LC_ALL": "", "LC_COLLATE": "", "LC_MESSAGES": ""}
BEGIN = "<!-- line check goals: written by bench/run-line-goals.py -->"
END = "<!-- end of what bench/run-line-goals.py writes -->"
CORES = {"8 cores": "0-7", "2 cores": "0,1"}


def run_once(command, env=None):
    """The figures of one run of command, measured on its own process."""
    wall, usage = run_usage(command, with_environment(env))
    cpu = usage.ru_utime + usage.ru_stime
    return {"wall_s": wall, "cpu_s": cpu, "user_s": usage.ru_utime, "system_s": usage.ru_stime,
            "busy": cpu / wall if wall > 0 else 0.0, "minor_faults": usage.ru_minflt,
            "peak_bytes": usage.ru_maxrss * 1024}


def medians(runs):
    return {key: statistics.median(run[key] for run in runs) for key in runs[0]}


def rotate(commands, rounds):
    """Each named (command, env) once to warm the page cache, then all in turn
    in every round: the medians of each figure."""
    for command, env in commands.values():
        run_once(command, env)
    runs = {name: [] for name in commands}
    for _ in range(rounds):
        for name, (command, env) in commands.items():
            runs[name].append(run_once(command, env))
    return {name: medians(values) for name, values in runs.items()}




def checks(builds, modes, original, translated):
    out = {}
    for name, check in builds.items():
        for mode in modes:
            out[f"{name} -m {mode}"] = ([check, "-m", str(mode), original, translated], ENV)
    return out


def measure(builds, work, build, rounds):
    big = generate(build, work, 1000000)
    mid = generate(build, work, 50000)
    sample = (ROOT / "examples/default.po", ROOT / "examples/de.po")
    results = {}
    for label, cores in CORES.items():
        prefix = ["taskset", "-c", cores]
        print(f"  {label}", file=sys.stderr)
        section = {"load": [os.getloadavg()[0]]}
        for key, (original, translated), modes, peers in (
                ("1,000,000", big, (0, 1, 2), ("cat", "wc -l")),
                ("50,000", mid, (1,), ("cat", "wc -l", "msgcmp -N")),
                ("examples", sample, (1,), ("msgcmp -N",))):
            commands = checks(builds, modes, original, translated)
            tools = {"cat": ["cat", original, translated], "wc -l": ["wc", "-l", original, translated],
                     "msgcmp -N": ["msgcmp", "-N", translated, original]}
            for peer in peers:
                commands[peer] = (tools[peer], None)
            section[key] = rotate({name: (prefix + command, env) for name, (command, env) in commands.items()},
                                  rounds if key != "examples" else 3 * rounds)
        section["load"].append(os.getloadavg()[0])
        results[label] = section
    return results


def cold_runs(builds, work, build, pause, rounds):
    """First runs after a pause, the builds in turn, on eight cores."""
    original, translated = generate(build, work, 1000000)
    runs = {name: [] for name in builds}
    for _ in range(rounds):
        for name, check in builds.items():
            time.sleep(pause)
            runs[name].append(run_once(["taskset", "-c", "0-7", check, "-m", "1", original, translated], ENV))
    return {name: medians(values) for name, values in runs.items()}


def ms(seconds):
    return f"{seconds * 1000:.0f}" if seconds >= 0.1 else f"{seconds * 1000:.1f}"


def table(rows):
    out = ["| run | wall (ms) | CPU (ms) | cores busy | minor faults | peak (MiB) |",
           "|---|---:|---:|---:|---:|---:|"]
    for name, figure in rows.items():
        out.append(f"| {name} | {ms(figure['wall_s'])} | {ms(figure['cpu_s'])} | {figure['busy']:.1f} "
                   f"| {figure['minor_faults']:,.0f} | {figure['peak_bytes'] / (1 << 20):.0f} |")
    return out


def goals(results, cold):
    """(what, measured, goal, met) for each goal of the line check."""
    out = []
    eight, two = results["8 cores"], results["2 cores"]
    for label, section in (("8 cores", eight), ("2 cores", two)):
        big = section["1,000,000"]
        new = big["polyvet-check -m 1"]
        if label == "8 cores":
            out.append(("1,000,000 entries, 8 cores: cores busy (CPU / wall), mode 1", f"{new['busy']:.2f}",
                        "at least 6", new["busy"] >= 6))
            ratio = new["wall_s"] / big["cat"]["wall_s"]
            out.append(("1,000,000 entries, 8 cores: mode 1 / cat", f"{ratio:.1f}x", "at most 7x", ratio <= 7))
            ratio = new["cpu_s"] / big["wc -l"]["cpu_s"] if big["wc -l"]["cpu_s"] > 0 else float("inf")
            out.append(("1,000,000 entries, 8 cores: CPU of mode 1 / CPU of wc -l", f"{ratio:.1f}x", "at most 16x",
                        ratio <= 16))
        else:
            ratio = new["wall_s"] / big["cat"]["wall_s"]
            out.append(("1,000,000 entries, 2 cores: mode 1 / cat", f"{ratio:.1f}x", "at most 15x", ratio <= 15))
            mid = section["50,000"]
            ratio = mid["msgcmp -N"]["wall_s"] / mid["polyvet-check -m 1"]["wall_s"]
            out.append(("50,000 entries, 2 cores: msgcmp -N / mode 1", f"{ratio:.1f}x", "at least 30x", ratio >= 30))
    sample = eight["examples"]
    ratio = sample["polyvet-check -m 1"]["wall_s"] / sample["msgcmp -N"]["wall_s"]
    out.append(("examples/, 8 cores: mode 1 / msgcmp -N", f"{ratio:.2f}x", "at most 0.85x", ratio <= 0.85))
    if "reference -m 1" in eight["1,000,000"]:
        new = eight["1,000,000"]["polyvet-check -m 1"]["minor_faults"]
        old = eight["1,000,000"]["reference -m 1"]["minor_faults"]
        out.append(("1,000,000 entries, 8 cores: minor faults, this build / reference", f"{new / old:.2f}", "at most 0.5",
                    new <= old / 2))
        if cold and "reference" in cold:
            new, old = cold["polyvet-check"]["minor_faults"], cold["reference"]["minor_faults"]
            out.append(("the same, first runs after a pause", f"{new / old:.2f}", "at most 0.5", new <= old / 2))
    return out


def report(results, cold, rounds, pause):
    out = [BEGIN, "", "## The line check against its goals", ""]
    out.append(f"Written by `bench/run-line-goals.py` ({rounds} rounds, the commands in turn, medians; the sample")
    out.append("pair three times as many). CPU is user and system time of the command's own process, cores busy")
    out.append("its CPU time over its wall time, minor faults the pages it touched first, peak its largest resident")
    out.append("set. \"reference\" is the build the runner was given with `--reference`.")
    out.append("")
    for label, section in results.items():
        out.append(f"### {label}")
        out.append("")
        out.append(f"Load average (1 minute) at the start {section['load'][0]:.1f}, at the end {section['load'][1]:.1f}.")
        out.append("")
        for key in ("1,000,000", "50,000", "examples"):
            out.append(f"{key} entries:" if key != "examples" else "The sample pair (examples/):")
            out.append("")
            out.extend(table(section[key]))
            out.append("")
    if cold:
        out.append(f"### First runs after a pause of {pause} s (1,000,000 entries, 8 cores, mode 1, medians)")
        out.append("")
        out.extend(table(cold))
        out.append("")
    out.append("### The goals, as measured here")
    out.append("")
    out.append("| what | measured | goal | met |")
    out.append("|---|---:|---|---|")
    for what, measured, goal, met in goals(results, cold):
        out.append(f"| {what} | {measured} | {goal} | {'yes' if met else 'no'} |")
    out.append("")
    out.append(END)
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, default=ROOT / "build/bench")
    parser.add_argument("--reference", type=Path, help="another polyvet-check to measure beside this build's")
    parser.add_argument("--work", type=Path, help="scratch folder for the catalogues (default: BUILD/bench-catalogues)")
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--pause", type=float, default=20)
    parser.add_argument("--cold-rounds", type=int, default=3)
    parser.add_argument("--write-docs", action="store_true")
    parser.add_argument("--from-results", type=Path, metavar="JSON", help="report a results.json of an earlier run")
    args = parser.parse_args()
    if args.from_results:
        saved = json.loads(args.from_results.read_text())
        text = report(saved["results"], saved["cold"], saved["rounds"], saved["pause"])
    else:
        build = args.build.resolve()
        for needed in ("cli/polyvet-check", "bench/polyvet-bench-gen"):
            if not (build / needed).exists():
                sys.exit(f"{build / needed} is missing: cmake --preset bench && cmake --build --preset bench")
        for tool in ("msgcmp", "cat", "wc", "taskset"):
            if not shutil.which(tool):
                sys.exit(f"{tool} is missing (msgcmp comes with the Debian package gettext)")
        work = (args.work or build / "bench-catalogues").resolve()
        work.mkdir(parents=True, exist_ok=True)
        builds = {"polyvet-check": build / "cli/polyvet-check"}
        if args.reference:
            builds["reference"] = args.reference.resolve()
        results = measure(builds, work, build, args.rounds)
        cold = cold_runs(builds, work, build, args.pause, args.cold_rounds) if args.cold_rounds else {}
        (work / "line-goals.json").write_text(json.dumps({"results": results, "cold": cold, "rounds": args.rounds,
                                                          "pause": args.pause}, indent=1))
        text = report(results, cold, args.rounds, args.pause)
    print(text)
    if args.write_docs:
        write_section(ROOT / "docs/BENCHMARKS.md", BEGIN, END, text)
        print("wrote docs/BENCHMARKS.md", file=sys.stderr)


if __name__ == "__main__":
    main()
