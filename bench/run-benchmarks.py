#!/usr/bin/python3
"""Runs the catalogue benchmarks and writes docs/BENCHMARKS.md and docs/benchmarks.png.

    cmake --preset bench && cmake --build --preset bench
    bench/run-benchmarks.py [--build build/bench] [--runs 5] [--sizes 10000,50000,200000,1000000]

For every size the generator writes a pair of catalogues into a scratch
folder of the build tree (never into the repository). On the same files, in
one run, it times polyvet-check in modes 1 and 2, GNU gettext's msgcmp -N and
msgfmt -c, and wc -l on both files as the floor of reading them: median wall
time over the runs and peak resident memory. The engine's phases come from
polyvet-bench-phases, the window's figure from polyvet-bench-window. All of
it once on every core and once on two (taskset -c 0,1).
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
COLLATION_ENV = {"LANG": "de_DE.UTF-8", "LC_ALL": "", "LC_COLLATE": ""}


def run_once(command, env=None):
    """Wall time in seconds and peak resident memory in bytes of one run."""
    full_env = dict(os.environ)
    if env:
        full_env.update(env)
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=full_env)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code not in (0, 1):
        raise RuntimeError(f"{' '.join(map(str, command))} exited with {code}")
    return wall, usage.ru_maxrss * 1024


def measure(command, runs, env=None):
    run_once(command, env)  # warm the page cache and the dynamic loader
    times, peaks = [], []
    for _ in range(runs):
        wall, peak = run_once(command, env)
        times.append(wall)
        peaks.append(peak)
    return {"median_s": statistics.median(times), "min_s": min(times), "peak_bytes": max(peaks)}


def json_of(command, env=None):
    full_env = dict(os.environ)
    if env:
        full_env.update(env)
    out = subprocess.run(command, check=True, capture_output=True, text=True, env=full_env).stdout
    return json.loads(out.strip().splitlines()[-1])


def generate(build, work, entries):
    original = work / f"original-{entries}.po"
    translated = work / f"translated-{entries}.po"
    if not (original.exists() and translated.exists()):
        subprocess.run([build / "bench/polyvet-bench-gen", str(entries), original, translated], check=True)
    return original, translated


def header_only(translated, target):
    """The translation's header entry alone: every identifier is missing."""
    lines = []
    with open(translated, "rb") as source:
        for line in source:
            if not line.strip():
                break
            lines.append(line)
    target.write_bytes(b"".join(lines))
    return target


def run_configuration(build, work, sizes, runs, cores):
    prefix = [] if cores is None else ["taskset", "-c", cores]
    results = []
    for entries in sizes:
        original, translated = generate(build, work, entries)
        tool_runs = runs if entries <= 200000 else max(1, runs // 2)
        check = build / "cli/polyvet-check"
        row = {"entries": entries, "bytes": original.stat().st_size + translated.stat().st_size}
        tools = {
            "polyvet-check -m 1": ([check, "-m", "1", original, translated], COLLATION_ENV),
            "polyvet-check -m 2": ([check, "-m", "2", original, translated], COLLATION_ENV),
            "msgcmp -N": (["msgcmp", "-N", translated, original], None),
            "msgfmt -c": (["msgfmt", "-c", "-o", "/dev/null", translated], None),
            "wc -l": (["wc", "-l", original, translated], None),
        }
        row["tools"] = {}
        for name, (command, env) in tools.items():
            print(f"  {cores or 'all cores'}: {entries} entries, {name}", file=sys.stderr)
            row["tools"][name] = measure(prefix + command, tool_runs, env)
        row["phases"] = json_of(prefix + [build / "bench/polyvet-bench-phases", "--runs", str(tool_runs),
                                          "--mode", "1", original, translated], COLLATION_ENV)
        if entries == 50000:
            # The same pair under collations that rule out the shortcuts:
            # Czech has contractions of ASCII letters, Thai ignores
            # punctuation (alternate shifted) and so hashes sort keys.
            row["other_collations"] = {}
            for locale in ("cs_CZ.UTF-8", "th_TH.UTF-8"):
                env = dict(COLLATION_ENV, LANG=locale)
                row["other_collations"][locale] = measure(prefix + [check, "-m", "1", original, translated],
                                                          tool_runs, env)
        results.append(row)

    window = build / "bench/polyvet-bench-window"
    figures = {}
    if window.exists() and 50000 in sizes:
        original, translated = generate(build, work, 50000)
        figures["50k pair"] = json_of(prefix + [window, "--runs", str(runs), original, translated], COLLATION_ENV)
        original, translated = generate(build, work, 100000)
        empty = header_only(translated, work / "header-only.po")
        figures["100,000 problem lines"] = json_of(prefix + [window, "--runs", str(runs), original, empty],
                                                   COLLATION_ENV)
    return {"cores": cores or f"all ({os.cpu_count()})", "sizes": results, "window": figures}


def engine_benchmark(build):
    """The engine micro-benchmarks' complexity fits (Google Benchmark)."""
    engine = build / "bench/polyvet-bench-engine"
    if not engine.exists():
        return []
    out = subprocess.run([engine, "--benchmark_format=json", "--benchmark_min_time=0.2"], check=True,
                         capture_output=True, text=True).stdout
    return json.loads(out)["benchmarks"]


def mib(n):
    return f"{n / (1 << 20):.1f}"


def ms(seconds):
    return f"{seconds * 1000:.1f}" if seconds < 10 else f"{seconds * 1000:.0f}"


def plot(configurations, target):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    figure, axes = plt.subplots(1, len(configurations), figsize=(6.5 * len(configurations), 4.8), squeeze=False)
    for ax, configuration in zip(axes[0], configurations):
        entries = [row["entries"] for row in configuration["sizes"]]
        for tool in ("polyvet-check -m 1", "polyvet-check -m 2", "msgcmp -N", "msgfmt -c", "wc -l"):
            times = [row["tools"][tool]["median_s"] for row in configuration["sizes"]]
            ax.plot(entries, times, marker="o", label=tool)
        ax.set_xscale("log")
        ax.set_yscale("log")
        ax.set_xlabel("entries per catalogue")
        ax.set_ylabel("median wall time (s)")
        ax.set_title(f"cores: {configuration['cores']}")
        ax.grid(True, which="both", alpha=0.3)
        ax.legend()
    figure.tight_layout()
    figure.savefig(target, dpi=110)


def markdown(configurations, engine, runs, machine):
    out = []
    w = out.append
    w("# Benchmarks")
    w("")
    w("How long `polyvet-check` takes on large catalogues, next to GNU gettext's tools doing the same")
    w("missing-identifier job (`msgcmp -N`) and a format check (`msgfmt -c`), and `wc -l` on both files as the")
    w("floor of reading them. Written by `bench/run-benchmarks.py`; run it again to refresh every figure")
    w("(it needs the `bench` preset's build, gettext and python3-matplotlib).")
    w("")
    w("Goals: at 50,000 entries at least 10x faster than `msgcmp -N` and within 20x of `wc -l`; from")
    w("50,000 to 200,000 entries at most 4.6x the time; 1,000,000 entries complete; peak memory at most")
    w("three times the pair's size plus 64 MiB; the window shows either report in under a second. Each")
    w("configuration below ends with the goals as measured.")
    w("")
    w("- Catalogues: made by `polyvet-bench-gen` (header, translator and extracted comments, references,")
    w("  format flags, identifiers wrapped over several lines, plural entries, UTF-8 German text; about 3 % of")
    w("  the entries missing from the translation, about 2 % of those with parameters changed there). No")
    w("  obsolete (`#~`) entries: msgcmp slows down sharply on them (24 s instead of 1.1 s at 50,000 entries")
    w("  when 1 % of the entries were obsolete), which would flatter the comparison.")
    w("- polyvet-check runs under `LANG=de_DE.UTF-8`, so lines compare under the German collation.")
    w(f"- Each figure is the median wall time of {runs} runs after one warm-up run (files in the page cache);")
    w("  half as many runs at 1,000,000 entries. Peak memory is the largest resident set of a run.")
    w(f"- Machine: {machine}. Other work was running on it at the same time, so single figures vary by")
    w("  some per cent; the ratios are what to read.")
    w("")
    w("![time against entries](benchmarks.png)")
    w("")
    for configuration in configurations:
        w(f"## Cores: {configuration['cores']}")
        w("")
        w("| entries | pair (MiB) | mode 1 (ms) | mode 2 (ms) | msgcmp -N (ms) | msgfmt -c (ms) | wc -l (ms) "
          "| msgcmp / mode 1 | mode 1 / wc -l | peak, mode 1 (MiB) | limit (MiB) |")
        w("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
        for row in configuration["sizes"]:
            t = row["tools"]
            m1 = t["polyvet-check -m 1"]
            limit = 3 * row["bytes"] + (64 << 20)
            w(f"| {row['entries']:,} | {mib(row['bytes'])} | {ms(m1['median_s'])} "
              f"| {ms(t['polyvet-check -m 2']['median_s'])} | {ms(t['msgcmp -N']['median_s'])} "
              f"| {ms(t['msgfmt -c']['median_s'])} | {ms(t['wc -l']['median_s'])} "
              f"| {t['msgcmp -N']['median_s'] / m1['median_s']:.1f}x "
              f"| {m1['median_s'] / t['wc -l']['median_s']:.1f}x | {mib(m1['peak_bytes'])} | {mib(limit)} |")
        w("")
        sizes = {row["entries"]: row for row in configuration["sizes"]}
        growth = None
        if 50000 in sizes and 200000 in sizes:
            growth = (sizes[200000]["tools"]["polyvet-check -m 1"]["median_s"]
                      / sizes[50000]["tools"]["polyvet-check -m 1"]["median_s"])
            w(f"Growth from 50,000 to 200,000 entries (mode 1): {growth:.2f}x for 4x the entries.")
            w("")
        w("Phases inside the engine (mode 1, median, ms; `polyvet-bench-phases`, in one process, so without")
        w("the start of the program). The two catalogues load at the same time, each on a thread of its")
        w("own: \"load and join\" is the wall time of that step, the two columns after it the time each")
        w("part took on its threads, both catalogues added up.")
        w("")
        w("| entries | collator | load and join | load, split | join | index | walk | total | issues |")
        w("|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
        for row in configuration["sizes"]:
            p = row["phases"]
            loading = p["total_ms"] - p["index_ms"] - p["walk_ms"]
            w(f"| {row['entries']:,} | {p['collator_ms']:.1f} | {loading:.1f} | {p['load_ms']:.1f} "
              f"| {p['join_ms']:.1f} | {p['index_ms']:.1f} | {p['walk_ms']:.1f} | {p['total_ms']:.1f} "
              f"| {p['issues']:,} |")
        w("")
        goals = []
        if 50000 in sizes:
            t = sizes[50000]["tools"]
            m1 = t["polyvet-check -m 1"]["median_s"]
            goals.append(("50,000 entries: msgcmp -N / mode 1", f"{t['msgcmp -N']['median_s'] / m1:.1f}x",
                          "at least 10x"))
            goals.append(("50,000 entries: mode 1 / wc -l", f"{m1 / t['wc -l']['median_s']:.1f}x", "at most 20x"))
        if 50000 in sizes and 200000 in sizes:
            goals.append(("200,000 / 50,000 entries, mode 1", f"{growth:.2f}x", "at most 4.6x"))
        if 1000000 in sizes:
            goals.append(("1,000,000 entries, mode 1",
                          f"{ms(sizes[1000000]['tools']['polyvet-check -m 1']['median_s'])} ms", "completes"))
        worst = max(row["tools"][tool]["peak_bytes"] / (3 * row["bytes"] + (64 << 20))
                    for row in configuration["sizes"] for tool in ("polyvet-check -m 1", "polyvet-check -m 2"))
        goals.append(("peak memory / (3 x pair + 64 MiB), worst size and mode", f"{worst:.2f}", "at most 1"))
        for name, figure in configuration["window"].items():
            goals.append((f"window, {name}", f"{figure['shown_ms']:.0f} ms", "under 1000 ms"))
        w("The goals, as measured here:")
        w("")
        w("| what | measured | goal |")
        w("|---|---:|---|")
        for what, measured, goal in goals:
            w(f"| {what} | {measured} | {goal} |")
        w("")
        for row in configuration["sizes"]:
            if "other_collations" in row:
                w("The 50,000-entry pair under collations that rule the ASCII shortcuts out (mode 1, ms):")
                w("")
                w("| LANG | time | what is left |")
                w("|---|---:|---|")
                w(f"| de_DE.UTF-8 | {ms(row['tools']['polyvet-check -m 1']['median_s'])} "
                  "| lines of characters below U+0800 hashed by tables, ASCII lines compared by them |")
                notes = {"cs_CZ.UTF-8": "every line hashed from ICU's collation elements (ch is a letter)",
                         "th_TH.UTF-8": "every line hashed from its ICU sort key (punctuation ignored)"}
                for locale, figure in row["other_collations"].items():
                    w(f"| {locale} | {ms(figure['median_s'])} | {notes[locale]} |")
                w("")
        if configuration["window"]:
            w("The window, from a click on Check to the painted report (`polyvet-bench-window`, offscreen):")
            w("")
            w("| pair | report lines | in the click handler (ms) | painted (ms) |")
            w("|---|---:|---:|---:|")
            for name, figure in configuration["window"].items():
                w(f"| {name} | {figure['pane_lines'] - 1:,} | {figure['click_ms']:.0f} | {figure['shown_ms']:.0f} |")
            w("")
    if engine:
        w("## The engine's steps at growing sizes")
        w("")
        w("`polyvet-bench-engine` (Google Benchmark) times each step alone over inputs of growing size (the")
        w("argument is the number of entries) and fits the growth; every step is linear. `hashLines` and")
        w("`lookUpIdentifiers` run on one thread, `buildIndex` on as many as its second argument says (0: all),")
        w("a split of more than 1 MiB on several. `joinOneRun` is one identifier followed by that many")
        w("continuation lines, plain ones or lone pairs of quotes (a literal walk would copy quadratically and")
        w("delete once per line).")
        w("")
        w("| benchmark | time (ms) |")
        w("|---|---:|")
        for b in engine:
            if b.get("aggregate_name") in ("BigO", "RMS"):
                if b["aggregate_name"] == "BigO":
                    w(f"| {b['name']} | fit: {b['cpu_coefficient']:.1f} ns x {b.get('big_o', 'N')} |")
                continue
            w(f"| {b['name']} | {b['real_time']:.2f} |")
        w("")
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, default=ROOT / "build/bench")
    parser.add_argument("--work", type=Path, help="scratch folder for the catalogues (default: BUILD/bench-catalogues)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--sizes", default="10000,50000,200000,1000000")
    parser.add_argument("--docs", type=Path, default=ROOT / "docs")
    parser.add_argument("--from-results", type=Path, metavar="JSON",
                        help="write the page and the plot again from a results.json of an earlier run")
    args = parser.parse_args()
    if args.from_results:
        saved = json.loads(args.from_results.read_text())
        write_docs(args.docs, saved["configurations"], saved["engine"], saved["runs"], saved["machine"])
        return

    build = args.build.resolve()
    for needed in ("cli/polyvet-check", "bench/polyvet-bench-gen", "bench/polyvet-bench-phases"):
        if not (build / needed).exists():
            sys.exit(f"{build / needed} is missing: cmake --preset bench && cmake --build --preset bench")
    for tool in ("msgcmp", "msgfmt", "wc", "taskset"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing (msgcmp and msgfmt come with the Debian package gettext)")
    work = (args.work or build / "bench-catalogues").resolve()
    work.mkdir(parents=True, exist_ok=True)
    sizes = [int(s) for s in args.sizes.split(",")]

    configurations = [run_configuration(build, work, sizes, args.runs, None),
                      run_configuration(build, work, sizes, args.runs, "0,1")]
    engine = engine_benchmark(build)

    model = ""
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    machine = f"{model or 'unknown processor'}, {os.cpu_count()} cores"
    (work / "results.json").write_text(json.dumps({"configurations": configurations, "engine": engine,
                                                   "runs": args.runs, "machine": machine}, indent=1))
    write_docs(args.docs, configurations, engine, args.runs, machine)


def write_docs(docs, configurations, engine, runs, machine):
    docs.mkdir(parents=True, exist_ok=True)
    plot(configurations, docs / "benchmarks.png")
    (docs / "BENCHMARKS.md").write_text(markdown(configurations, engine, runs, machine))
    print(f"wrote {docs / 'BENCHMARKS.md'} and {docs / 'benchmarks.png'}", file=sys.stderr)


if __name__ == "__main__":
    main()
