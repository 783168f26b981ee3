#!/usr/bin/python3
"""Runs the catalogue benchmarks and writes docs/BENCHMARKS.md and docs/benchmarks.png.

    cmake --preset bench && cmake --build --preset bench
    bench/run-benchmarks.py [--build build/bench] [--runs 5] [--sizes 10000,50000,200000,1000000]

For every size the generator writes a pair of catalogues into a scratch
folder of the build tree (never into the repository). On the same files, in
one run, it times polyvet-check in modes 1 and 2, GNU gettext's msgcmp -N and
msgfmt -c, and cat and wc -l on both files as the floor of reading them: the
tools take turns in every round, and each figure is the median wall time
over the rounds. Peak resident memory comes from the measured process
itself (polyvet-bench-peak starts it and reads the kernel's count when it
ends). The engine's phases come from polyvet-bench-phases, the window's
figure from polyvet-bench-window. All of it once on every core and once on
two (taskset -c 0,1), with the machine's load average noted.

The page is docs/BENCHMARKS.md; this runner rewrites only its own part
(between its two markers) and keeps the sections that others write.
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from timing import generate  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
COLLATION_ENV = {"LANG": "de_DE.UTF-8", "LC_ALL": "", "LC_COLLATE": ""}
BEGIN = "<!-- written by bench/run-benchmarks.py -->"
END = "<!-- end of what bench/run-benchmarks.py writes -->"
PEAK = None  # polyvet-bench-peak, set by main


def run_once(command, env=None):
    """Wall time in seconds and peak resident memory in bytes of one run, both
    measured by polyvet-bench-peak around the command's own process."""
    full_env = dict(os.environ)
    if env:
        full_env.update(env)
    with tempfile.NamedTemporaryFile("r", prefix="polyvet-peak-") as result:
        code = subprocess.run([PEAK, result.name] + list(command), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, env=full_env).returncode
        wall, peak, _ = result.read().split()
    if code not in (0, 1):
        raise RuntimeError(f"{' '.join(map(str, command))} exited with {code}")
    return float(wall), int(peak)


def measure_in_turn(commands, runs):
    """Each named (command, env) once to warm the page cache and the dynamic
    loader, then all of them in turn in every round: medians of the rounds."""
    for command, env in commands.values():
        run_once(command, env)
    times = {name: [] for name in commands}
    peaks = {name: [] for name in commands}
    for _ in range(runs):
        for name, (command, env) in commands.items():
            wall, peak = run_once(command, env)
            times[name].append(wall)
            peaks[name].append(peak)
    return {name: {"median_s": statistics.median(times[name]), "min_s": min(times[name]),
                   "peak_bytes": max(peaks[name])} for name in commands}


def measure(command, runs, env=None):
    return measure_in_turn({"it": (command, env)}, runs)["it"]


def load_average():
    return os.getloadavg()[0]


def json_of(command, env=None):
    full_env = dict(os.environ)
    if env:
        full_env.update(env)
    out = subprocess.run(command, check=True, capture_output=True, text=True, env=full_env).stdout
    return json.loads(out.strip().splitlines()[-1])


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
    load_before = load_average()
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
            "cat": (["cat", original, translated], None),
            "wc -l": (["wc", "-l", original, translated], None),
        }
        print(f"  {cores or 'all cores'}: {entries} entries", file=sys.stderr)
        row["tools"] = measure_in_turn({name: (prefix + command, env) for name, (command, env) in tools.items()},
                                       tool_runs)
        row["phases"] = json_of(prefix + [build / "bench/polyvet-bench-phases", "--runs", str(tool_runs),
                                          "--mode", "1", original, translated], COLLATION_ENV)
        if entries == 50000:
            # The same pair under collations that once ruled out the
            # shortcuts: Czech has contractions of ASCII letters, Thai
            # ignores punctuation unless told (alternate shifted).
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
    return {"cores": cores or f"all ({os.cpu_count()})", "sizes": results, "window": figures,
            "load": [load_before, load_average()]}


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
        for tool in ("polyvet-check -m 1", "polyvet-check -m 2", "msgcmp -N", "msgfmt -c", "cat", "wc -l"):
            if any(tool not in row["tools"] for row in configuration["sizes"]):
                continue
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
    w(BEGIN)
    w("")
    w("# Benchmarks")
    w("")
    w("How long `polyvet-check` takes on large catalogues, next to GNU gettext's tools doing the same")
    w("missing-identifier job (`msgcmp -N`) and a format check (`msgfmt -c`), and `cat` and `wc -l` on both")
    w("files as the floor of reading them. Written by `bench/run-benchmarks.py`; run it again to refresh")
    w("every figure down to the end of the engine's steps (it needs the `bench` preset's build, gettext and")
    w("python3-matplotlib). The sections after those are written by others and kept as they are.")
    w("")
    w("Goals: 1,000,000 entries within 12x the time of `cat` on both files on all cores and within 20x on")
    w("two; at 50,000 entries at least 25x faster than `msgcmp -N` on two cores; peak memory at most three")
    w("times the pair's size plus 64 MiB; the window shows either report in under a second. Each")
    w("configuration below ends with the goals as measured (with the earlier ones: 10x `msgcmp -N` and 20x")
    w("`wc -l` at 50,000 entries, at most 4.6x the time from 50,000 to 200,000 entries).")
    w("")
    w("- Catalogues: made by `polyvet-bench-gen` (header, translator and extracted comments, references,")
    w("  format flags, identifiers wrapped over several lines, plural entries, UTF-8 German text; about 3 % of")
    w("  the entries missing from the translation, about 2 % of those with parameters changed there). No")
    w("  obsolete (`#~`) entries: msgcmp slows down sharply on them (24 s instead of 1.1 s at 50,000 entries")
    w("  when 1 % of the entries were obsolete), which would flatter the comparison.")
    w("- polyvet-check runs under `LANG=de_DE.UTF-8`, so lines compare under the German collation.")
    w(f"- Each figure is the median wall time of {runs} rounds after one warm-up run of each tool (files in")
    w("  the page cache); half as many rounds at 1,000,000 entries. In every round the tools run in turn, so")
    w("  that a change in the machine's load falls on all of them alike. Peak memory is the largest resident")
    w("  set of the measured process itself over the rounds (`polyvet-bench-peak` reads the kernel's count")
    w("  for it).")
    w(f"- Machine: {machine}. Other work was running on it at the same time (load averages below), so")
    w("  single figures vary by some per cent; the ratios are what to read.")
    w("")
    w("![time against entries](benchmarks.png)")
    w("")
    for configuration in configurations:
        w(f"## Cores: {configuration['cores']}")
        w("")
        if "load" in configuration:
            w(f"Load average (1 minute) at the start of this configuration {configuration['load'][0]:.1f}, "
              f"at its end {configuration['load'][1]:.1f}.")
            w("")
        w("| entries | pair (MiB) | mode 1 (ms) | mode 2 (ms) | msgcmp -N (ms) | msgfmt -c (ms) | cat (ms) "
          "| wc -l (ms) | msgcmp / mode 1 | mode 1 / cat | peak, mode 1 (MiB) | limit (MiB) |")
        w("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
        for row in configuration["sizes"]:
            t = row["tools"]
            m1 = t["polyvet-check -m 1"]
            limit = 3 * row["bytes"] + (64 << 20)
            cat = t.get("cat", {}).get("median_s")
            w(f"| {row['entries']:,} | {mib(row['bytes'])} | {ms(m1['median_s'])} "
              f"| {ms(t['polyvet-check -m 2']['median_s'])} | {ms(t['msgcmp -N']['median_s'])} "
              f"| {ms(t['msgfmt -c']['median_s'])} | {ms(cat) if cat else '-'} | {ms(t['wc -l']['median_s'])} "
              f"| {t['msgcmp -N']['median_s'] / m1['median_s']:.1f}x "
              f"| {(m1['median_s'] / cat) if cat else float('nan'):.1f}x | {mib(m1['peak_bytes'])} "
              f"| {mib(limit)} |")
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
        w("part took on its threads, both catalogues added up. \"index\" includes hashing the original's")
        w("identifier lines, whose hashes the index takes over for the translation's lines of the same")
        w("bytes; with cores to spare that hashing runs while the translation loads, outside every column")
        w("but counted in the total.")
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
        two_cores = configuration["cores"] == "0,1"
        if 1000000 in sizes and "cat" in sizes[1000000]["tools"]:
            t = sizes[1000000]["tools"]
            ratio = t["polyvet-check -m 1"]["median_s"] / t["cat"]["median_s"]
            goals.append(("1,000,000 entries: mode 1 / cat", f"{ratio:.1f}x",
                          "at most 20x" if two_cores else "at most 12x"))
        if 50000 in sizes and two_cores:
            t = sizes[50000]["tools"]
            goals.append(("50,000 entries: msgcmp -N / mode 1, two cores",
                          f"{t['msgcmp -N']['median_s'] / t['polyvet-check -m 1']['median_s']:.1f}x",
                          "at least 25x"))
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
                w("The 50,000-entry pair under two collations of their own (mode 1, ms; every collation is in the")
                w("section \"Collations and start-up\"):")
                w("")
                w("| LANG | time | what sets it apart |")
                w("|---|---:|---|")
                w(f"| de_DE.UTF-8 | {ms(row['tools']['polyvet-check -m 1']['median_s'])} "
                  "| lines of characters below U+0800 hashed by tables, ASCII lines compared by them |")
                notes = {"cs_CZ.UTF-8": "the table takes ch (a letter) whole; see Collations and start-up",
                         "th_TH.UTF-8": "punctuation counts (non-ignorable), so the table applies"}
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
    global PEAK
    PEAK = build / "bench/polyvet-bench-peak"
    for needed in ("cli/polyvet-check", "bench/polyvet-bench-gen", "bench/polyvet-bench-phases",
                   "bench/polyvet-bench-peak"):
        if not (build / needed).exists():
            sys.exit(f"{build / needed} is missing: cmake --preset bench && cmake --build --preset bench")
    for tool in ("msgcmp", "msgfmt", "cat", "wc", "taskset"):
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


OWN_HEADINGS = ("# Benchmarks", "## Cores:", "## The engine's steps")


def merged(old, own):
    """The page with this runner's part replaced by own and every other
    section of the old page kept, in its order, after it."""
    if BEGIN in old and END in old:
        return old[:old.index(BEGIN)] + own + old[old.index(END) + len(END):]
    # A page from before the markers: its own part is the sections under
    # this runner's headings; the rest (sections of others) is kept.
    kept, keep = [], False
    for part in re.split(r"(?m)^(?=#{1,2} |<!--)", old):
        if part.startswith("<!--"):
            keep = True  # another runner's marker: its section follows
        elif part.startswith("#"):
            keep = not part.startswith(OWN_HEADINGS)
        if keep and part.strip():
            kept.append(part.rstrip("\n") + "\n")
    return own + ("\n" + "\n".join(kept) if kept else "")


def write_docs(docs, configurations, engine, runs, machine):
    docs.mkdir(parents=True, exist_ok=True)
    plot(configurations, docs / "benchmarks.png")
    page = docs / "BENCHMARKS.md"
    own = markdown(configurations, engine, runs, machine).rstrip("\n") + "\n\n" + END + "\n"
    page.write_text(merged(page.read_text(encoding="utf-8") if page.exists() else "", own), encoding="utf-8")
    print(f"wrote {docs / 'BENCHMARKS.md'} and {docs / 'benchmarks.png'}", file=sys.stderr)


if __name__ == "__main__":
    main()
