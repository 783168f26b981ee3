#!/usr/bin/python3
# Holds polyvet-check --entries against msgcmp (missing and untranslated
# entries), msgfmt -c (formats and plural forms) and pofilter (printf and
# variables) on the catalogues of a corpus folder: each template against each
# of its translations. Prints, per pair and tool, what each one found and the
# entries where they differ, by the identifier's line in its catalogue.
#
#   bench/compare-peers.py POLYVET_CHECK CORPUS [--details]
#
# Uses /usr/bin/python3 for translate-toolkit (pofilter's own library).

import json
import os
import re
import subprocess
import sys
import tempfile

from translate.storage import factory

polyvet, corpus = sys.argv[1], sys.argv[2]
details = "--details" in sys.argv


def entry_starts(path):
    """Line numbers (1-based) of each entry's msgid keyword, obsolete ones too."""
    starts = []
    with open(path, "rb") as f:
        for number, line in enumerate(f.read().split(b"\n"), 1):
            stripped = line.lstrip(b"#~ ") if line.startswith(b"#~") else line
            if stripped.startswith(b"msgid ") and not line.startswith(b"#|") and not line.startswith(b"#~|"):
                starts.append(number)
    return starts


def format_flagged(path):
    """msgid lines of the entries that a format flag marks (possible- too)."""
    flagged, marked = set(), False
    with open(path, "rb") as f:
        for number, line in enumerate(f.read().split(b"\n"), 1):
            if line.startswith(b"#,"):
                for flag in line[2:].split(b","):
                    flag = flag.strip()
                    if flag.endswith(b"-format") and not flag.startswith((b"no-", b"impossible-")):
                        marked = True
            elif line.startswith(b"msgid "):
                if marked:
                    flagged.add(number)
                marked = False
            elif not line.strip():
                marked = False
    return flagged


def obsolete_starts(path):
    with open(path, "rb") as f:
        return {n for n, line in enumerate(f.read().split(b"\n"), 1) if line.startswith(b"#~ msgid ")}


def owner(starts, line):
    """The msgid line of the entry that holds the line."""
    best = None
    for s in starts:
        if s <= line:
            best = s
        else:
            break
    return best


def ours(template, translation):
    out = subprocess.run([polyvet, "--entries", "--format=json", template, translation],
                         capture_output=True, env=dict(os.environ, LC_ALL="C")).stdout
    doc = json.loads(out)
    found = {"missing": set(), "untranslated": set(), "fuzzy": set(), "parameters": set(),
             "plural": set(), "malformed": set(), "newlines": set()}
    starts_t, starts_o = entry_starts(translation), entry_starts(template)
    for f in doc["translations"][0]["findings"]:
        kind = f["kind"]
        if kind == "missing":
            found["missing"].add(owner(starts_o, f["line"]))
        elif kind in ("parameters-different", "format-not-simple"):
            found["parameters"].add(owner(starts_t, f["line"]))
        elif kind == "newlines":
            found["newlines"].add(owner(starts_t if f["file"] != template else starts_o, f["line"]))
        elif kind == "plural-forms":
            found["plural"].add(owner(starts_t, f["line"]))
        elif kind == "untranslated":
            found["untranslated"].add(owner(starts_t, f["line"]))
        elif kind == "fuzzy":
            found["fuzzy"].add(owner(starts_t, f["line"]))
        else:
            found["malformed"].add((f["file"] == template, f["line"], f.get("message", f["text"])))
    return found


def msgcmp(template, translation):
    starts = entry_starts(template)
    r = subprocess.run(["msgcmp", translation, template], capture_output=True, text=True,
                       env=dict(os.environ, LC_ALL="C"), errors="replace")
    missing, untranslated = set(), set()
    for line in r.stderr.splitlines():
        m = re.match(r"^(.*?):(\d+): (.*)$", line)
        if not m:
            continue
        file, number, text = m.group(1), int(m.group(2)), m.group(3)
        if text.startswith("this message is used but not defined"):
            missing.add(owner(starts, number))
        elif text.startswith("this message is untranslated") or text.startswith("this message needs to be reviewed"):
            untranslated.add(number)
    return missing, untranslated


def msgfmt(translation):
    r = subprocess.run(["msgfmt", "-c", "-o", "/dev/null", translation], capture_output=True, text=True,
                       env=dict(os.environ, LC_ALL="C"), errors="replace")
    starts = entry_starts(translation)
    formats, plural, newlines, other = set(), set(), set(), []
    for line in r.stderr.splitlines():
        m = re.match(r"^(.*?):(\d+):(?:\d+:)? (.*)$", line)
        if not m:
            continue
        number, text = int(m.group(2)), m.group(3)
        if text.startswith("warning:"):
            continue
        if "do not both begin with" in text or "do not both end with" in text:
            newlines.add(owner(starts, number))
        elif "plural" in text and "format" not in text:
            plural.add(owner(starts, number))
        elif "format" in text or "argument" in text or "directive" in text:
            formats.add(owner(starts, number))
        else:
            other.append((number, text))
    return formats, plural, newlines, other


def pofilter(translation):
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "out.po")
        r = subprocess.run(["pofilter", "--progress=none", "-t", "printf", "-t", "variables", translation, out],
                           capture_output=True, text=True, errors="replace")
        if r.returncode != 0 or "Error" in r.stderr:
            return None
        if not os.path.exists(out):
            return set()
        flagged = set()
        try:
            units = factory.getobject(out).units
        except Exception:
            return None
        for unit in units:
            if unit.isheader():
                continue
            flagged.add((unit.getcontext(), str(unit.source)))
    # Back to lines: the units of the translation in file order.
    try:
        store = factory.getobject(translation)
    except Exception:
        return None
    starts = entry_starts(translation)
    lines = {}
    for index, unit in enumerate(store.units):
        if index < len(starts):
            lines[(unit.getcontext(), str(unit.source))] = starts[index]
    return {lines.get(key) for key in flagged}


pairs = []
for folder in sorted(os.listdir(corpus)):
    path = os.path.join(corpus, folder)
    for root, _, files in os.walk(path):
        templates = [f for f in files if f.endswith(".pot")]
        for template in templates:
            stem = template[:-4]
            for f in sorted(files):
                if f.endswith(".po"):
                    pairs.append((os.path.join(root, template), os.path.join(root, f)))

rows = []
for template, translation in pairs:
    name = os.path.relpath(translation, corpus)
    o = ours(template, translation)
    cmp_missing, cmp_untranslated = msgcmp(template, translation)
    fmt_formats, fmt_plural, fmt_newlines, fmt_other = msgfmt(translation)
    flagged = format_flagged(translation)
    our_flagged = o["parameters"] & flagged
    our_unflagged = o["parameters"] - flagged
    pf = pofilter(translation)
    our_untranslated = o["untranslated"] | o["fuzzy"]
    rows.append((name, len(o["missing"]), len(cmp_missing), len(our_untranslated), len(cmp_untranslated),
                 len(our_flagged), len(fmt_formats), len(our_unflagged), "fails" if pf is None else len(pf),
                 len(o["newlines"]), len(fmt_newlines), len(o["plural"]), len(fmt_plural),
                 len(o["malformed"])))
    if details:
        def show(title, a, b):
            if a - b or b - a:
                print(f"{name}: {title}: only ours {sorted(a - b, key=str)[:40]}; only peer {sorted(b - a, key=str)[:40]}")
        show("missing vs msgcmp", o["missing"], cmp_missing)
        show("untranslated+fuzzy vs msgcmp", our_untranslated, cmp_untranslated)
        show("flagged parameters vs msgfmt -c", our_flagged, fmt_formats)
        show("newlines vs msgfmt -c", o["newlines"], fmt_newlines)
        if pf is not None:
            show("parameters vs pofilter", o["parameters"], pf)
            obsolete = obsolete_starts(translation)
            for line in sorted(pf - o["parameters"], key=str):
                why = ("fuzzy" if line in o["fuzzy"] else "obsolete" if line in obsolete
                       else "untranslated" if line in o["untranslated"] else "other")
                print(f"{name}: pofilter only: {line} {why}")
        show("plural vs msgfmt -c", o["plural"], fmt_plural)
        if o["malformed"]:
            print(f"{name}: malformed: {sorted(o['malformed'], key=str)[:10]}")
        if fmt_other:
            print(f"{name}: msgfmt other: {fmt_other[:5]}")

print("| translation | missing: ours | msgcmp | untranslated or fuzzy: ours | msgcmp | format flag, parameters: ours | "
      "msgfmt -c | no flag, parameters (mode): ours | pofilter | newlines: ours | msgfmt -c | plural forms: ours | "
      "msgfmt -c | malformed: ours |")
print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
for r in rows:
    print("| " + " | ".join(str(x) for x in r) + " |")
