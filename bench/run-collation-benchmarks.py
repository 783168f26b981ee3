#!/usr/bin/python3
"""Times polyvet-check under each collation and at start-up; writes its own section of docs/BENCHMARKS.md.

    cmake --preset bench && cmake --build --preset bench
    bench/run-collation-benchmarks.py [--build build/bench] [--runs 7] [--entries 200000]

Collations: on the generated pair (English identifiers, German text) under
C.UTF-8 and under the collations with contractions of ASCII letters or
their own treatment of punctuation; on the same pair with its translated
text turned into kana and Han characters (characters above U+0800) under
C.UTF-8, ja and zh. Each on all cores and on two (taskset -c 0,1), the
configurations taken in turn in every round, medians of the rounds, and as
a ratio to C.UTF-8 on the same pair in the same configuration.

Start-up: the sample pair in examples/ and the real catalogues of
../shared/corpus (when present), polyvet-check and msgcmp -N in turn, many
rounds, medians. The collation only reads the locale's name, so no locale
needs to be generated for these runs.
"""

import argparse
import os
import re
import subprocess
import sys
from pathlib import Path

import timing

ROOT = Path(__file__).resolve().parent.parent
BEGIN = "<!-- collation benchmarks: written by bench/run-collation-benchmarks.py -->"
END = "<!-- end of collation benchmarks -->"
LOCALES = ["C.UTF-8", "de_DE.UTF-8", "cs_CZ.UTF-8", "da_DK.UTF-8", "hr_HR.UTF-8", "cy_GB.UTF-8", "hu_HU.UTF-8",
           "th_TH.UTF-8", "tr_TR.UTF-8"]
WIDE_LOCALES = ["C.UTF-8", "ja_JP.UTF-8", "zh_CN.UTF-8"]


# Only LANG chooses the collation in these runs.
CLEAR = {"LC_ALL": "", "LC_COLLATE": ""}


def rotate(configurations, rounds):
    """Median wall time of each named (command, env), all taken in turn in every round."""
    return timing.rotate({name: (command, {**CLEAR, **env}) for name, (command, env) in configurations.items()},
                         rounds)


def widen(translated, target):
    """The translation with the letters of its msgstr texts turned into kana and Han characters."""
    kana = [chr(0x30A2 + 2 * i) for i in range(26)]
    han = [chr(0x4E00 + 37 * i) for i in range(26)]

    def turn(match):
        text = match.group(0)
        return "".join((kana if (i // 3) % 2 else han)[ord(c.lower()) - 97] if "a" <= c.lower() <= "z" else c
                       for i, c in enumerate(text))

    out = []
    in_msgstr = False
    for line in translated.read_text(encoding="utf-8").splitlines(keepends=True):
        if line.startswith("msgstr"):
            in_msgstr = True
        elif not line.startswith('"'):
            in_msgstr = False
        if in_msgstr and not line.startswith('"Content-Type') and "%" not in line:
            line = re.sub(r'"[^"]*"', turn, line)
        out.append(line)
    target.write_text("".join(out), encoding="utf-8")
    return target


def collations(build, work, entries, rounds, cores):
    prefix = [] if cores is None else ["taskset", "-c", cores]
    check = build / "cli/polyvet-check"
    original = work / f"original-{entries}.po"
    translated = work / f"translated-{entries}.po"
    if not (original.exists() and translated.exists()):
        subprocess.run([build / "bench/polyvet-bench-gen", str(entries), original, translated], check=True)
    wide = work / f"translated-{entries}-wide.po"
    if not wide.exists():
        widen(translated, wide)
    configurations = {}
    for locale in LOCALES:
        configurations[("German text", locale)] = (prefix + [check, "-m", "1", original, translated],
                                                   {"LANG": locale})
    for locale in WIDE_LOCALES:
        configurations[("kana and Han text", locale)] = (prefix + [check, "-m", "1", original, wide],
                                                         {"LANG": locale})
    print(f"  collations, {cores or 'all cores'}", file=sys.stderr)
    return rotate(configurations, rounds)


def start_up(build, rounds, shared_check):
    check = build / "cli/polyvet-check"
    pairs = [("examples/", ROOT / "examples/default.po", ROOT / "examples/de.po")]
    corpus = ROOT.parent / "shared/corpus"
    if not corpus.exists():
        corpus = Path("/work/shared/corpus")
    for name, pot, po in [("git (de)", "git/git.pot", "git/de.po"), ("git (ko)", "git/git.pot", "git/ko.po"),
                          ("doublecmd (zh_CN)", "doublecmd/doublecmd.pot", "doublecmd/doublecmd.zh_CN.po")]:
        if (corpus / pot).exists() and (corpus / po).exists():
            pairs.append((name, corpus / pot, corpus / po))
    rows = []
    for name, original, translated in pairs:
        configurations = {
            "C.UTF-8": ([check, original, translated], {"LANG": "C.UTF-8"}),
            "de_DE.UTF-8": ([check, original, translated], {"LANG": "de_DE.UTF-8"}),
            "tr_TR.UTF-8": ([check, original, translated], {"LANG": "tr_TR.UTF-8"}),
            "msgcmp -N": (["msgcmp", "-N", translated, original], {"LANG": "C.UTF-8"}),
            "--version": ([check, "--version"], {"LANG": "C.UTF-8"}),
        }
        if shared_check:
            configurations["shared ICU, C.UTF-8"] = ([shared_check, original, translated], {"LANG": "C.UTF-8"})
        print(f"  start-up, {name}", file=sys.stderr)
        rows.append((name, rotate(configurations, rounds)))
    return rows


def section(results, rows, entries, rounds, load):
    out = [BEGIN, "", "## Collations and start-up", ""]
    w = out.append
    w(f"`bench/run-collation-benchmarks.py`: polyvet-check in mode 1 on the {entries:,}-entry pair under each")
    w("collation, as a ratio to C.UTF-8 on the same pair in the same configuration; the configurations in")
    w(f"turn in each of {rounds} rounds, medians. \"kana and Han text\" is the same pair with the letters of its")
    w("translated texts turned into characters above U+0800. Lines are hashed from a table of collation")
    w("elements in every collation; a line goes through ICU only where a contraction (or prefix rule) of")
    w("the collation matches in it, or where it holds a combining mark or a character beyond U+FFFF. The")
    w("table covers U+0000-U+07FF from the start and takes in the other characters of the BMP as lines")
    w("meet them.")
    w("")
    w(f"Load: {load}")
    w("")
    w("| text | LANG | all cores (ms) | / C.UTF-8 | cores 0,1 (ms) | / C.UTF-8 |")
    w("|---|---|---:|---:|---:|---:|")
    for key in results["all"]:
        text, locale = key
        base = ("German text" if text == "German text" else "kana and Han text", "C.UTF-8")
        cells = []
        for config in ("all", "0,1"):
            t = results[config][key]
            cells += [f"{t * 1000:.1f}", f"{t / results[config][base]:.2f}x"]
        w(f"| {text} | {locale} | " + " | ".join(cells) + " |")
    w("")
    w("Goal: every collation within 1.25x of C.UTF-8, on all cores and on two. Before the table took")
    w("contractions whole and characters above U+07FF in, cs, da, hr, cy, hu and th sent every line through")
    w("ICU: 2.2-3.2x of C.UTF-8 on two cores.")
    w("")
    w("Start-up (all cores): whole runs of polyvet-check (mode 1) and of `msgcmp -N`, in turn, medians (ms).")
    w("The collator takes the root collation's elements and contractions, and each locale's tailoring,")
    w("from facts written at build time for the ICU it is built with (checked against the running ICU's")
    w("version and the tailoring's rules, and derived from ICU when they differ), so no ICU table is built")
    w("before a line needs one. polyvet-check has ICU and the C++ runtime linked in (POLYVET_STATIC_CLI, on")
    w("by default): loading and relocating their shared libraries was most of its start.")
    w("")
    shared = "shared ICU, C.UTF-8" in rows[0][1]
    w("| pair | C.UTF-8 | de_DE.UTF-8 | tr_TR.UTF-8 | msgcmp -N | polyvet-check --version |"
      + (" shared libraries, C.UTF-8 |" if shared else ""))
    w("|---|---:|---:|---:|---:|---:|" + ("---:|" if shared else ""))
    for name, t in rows:
        w(f"| {name} | {t['C.UTF-8'] * 1000:.2f} | {t['de_DE.UTF-8'] * 1000:.2f} | {t['tr_TR.UTF-8'] * 1000:.2f} "
          f"| {t['msgcmp -N'] * 1000:.2f} | {t['--version'] * 1000:.2f} |"
          + (f" {t['shared ICU, C.UTF-8'] * 1000:.2f} |" if shared else ""))
    if shared:
        w("")
        w("The last column is the same program built with POLYVET_STATIC_CLI=OFF, linked against ICU's and")
        w("the C++ runtime's shared libraries (a binary of 0.8 MB instead of 35 MB, most of that ICU's data).")
    w("")
    w(END)
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, default=ROOT / "build/bench")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--start-up-runs", type=int, default=60)
    parser.add_argument("--entries", type=int, default=200000)
    parser.add_argument("--docs", type=Path, default=ROOT / "docs")
    parser.add_argument("--shared-check", type=Path, metavar="EXE",
                        help="polyvet-check built with -DPOLYVET_STATIC_CLI=OFF (linked against the shared "
                             "libraries), for a column of the start-up table")
    args = parser.parse_args()
    work = args.build / "bench-catalogues"
    work.mkdir(parents=True, exist_ok=True)
    load = os.getloadavg()
    results = {"all": collations(args.build, work, args.entries, args.runs, None),
               "0,1": collations(args.build, work, args.entries, args.runs, "0,1")}
    rows = start_up(args.build, args.start_up_runs, args.shared_check)
    load_note = (f"load average (1 minute) {load[0]:.1f} at the start and {os.getloadavg()[0]:.1f} at the end on "
                 f"{os.cpu_count()} cores; where other work ran at the same time, single figures vary by some per cent.")
    text = section(results, rows, args.entries, args.runs, load_note)
    timing.write_section(args.docs / "BENCHMARKS.md", BEGIN, END, text)
    print(text)


if __name__ == "__main__":
    main()
