#!/usr/bin/python3
"""polyvet-check's sarif and github formats, and its statistics.

    output_formats_test.py POLYVET_CHECK SARIF_SCHEMA CORPUS PROBLEM_MATCHER

The sarif log of runs on awkward catalogues follows SARIF 2.1.0's schema,
each result naming its rule, level and place; the github workflow commands
read back to the findings of the JSON document, whatever the file names
hold, and so do the gnu lines as the problem matcher reads them; the statistics of --statistics are msgfmt --statistics' for every
catalogue of CORPUS that msgfmt reads. Exit status 77 when the schema or
the corpus is not there.
"""

import base64
import json
import os
import re
import subprocess
import sys
import tempfile
import urllib.parse

import jsonschema

SKIP = 77


def run(program, args, stdin=None):
    done = subprocess.run([program] + args, capture_output=True, input=stdin, env={**os.environ, "LC_ALL": "C"})
    if done.returncode not in (0, 1, 2):
        sys.exit(f"exit status {done.returncode} for {args!r}: {done.stderr!r}")
    return done


def exact(obj, key):
    """The exact bytes of a text field of the JSON document."""
    if key + "_base64" in obj:
        return base64.b64decode(obj[key + "_base64"], validate=True)
    return obj[key].encode("utf-8")


def unescape(text):
    return text.replace("%3A", ":").replace("%2C", ",").replace("%0D", "\r").replace("%0A", "\n").replace("%25", "%")


COMMAND = re.compile(r"^::(error|warning|notice) ([^:]*)::(.*)$")


def github_commands(output):
    """The workflow commands, each as (command, properties, message)."""
    commands = []
    for line in output.decode("utf-8").splitlines():
        match = COMMAND.match(line)
        if not match:
            sys.exit(f"not a workflow command: {line!r}")
        properties = {}
        for item in match.group(2).split(","):
            key, _, value = item.partition("=")
            properties[key] = unescape(value)
        commands.append((match.group(1), properties, unescape(match.group(3))))
    return commands


def write(path, text):
    with open(path, "wb") as f:
        f.write(text)
    return path


def check_formats(program, sarif_schema, matcher_path):
    with open(matcher_path, encoding="utf-8") as f:
        matcher = json.load(f)["problemMatcher"][0]["pattern"][0]
    matcher_line = re.compile(matcher["regexp"])
    with open(sarif_schema, encoding="utf-8") as f:
        schema = json.load(f)
    validator = jsonschema.Draft4Validator(schema)
    header = b'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n"Plural-Forms: nplurals=2; plural=(n != 1);\\n"\n\n'
    with tempfile.TemporaryDirectory() as scratch:
        root = os.fsencode(scratch)
        original = write(os.path.join(root, b"default.pot"),
                         header + b'msgid "a %1"\nmsgstr ""\n\nmsgid "gone"\nmsgstr ""\n\n'
                         b'msgid "b\\n"\nmsgstr ""\n\nmsgid "c"\nmsgstr ""\n')
        # Names with the characters a workflow command or a URI reads
        # otherwise, and bytes that are no UTF-8.
        odd = os.path.join(root, b"a,b:c%d 100%25 \xff.po")
        write(odd, header + b'msgid "a %1"\nmsgstr "x %2"\n\nmsgid "b\\n"\nmsgstr "y"\n\n'
              b'# polyvet: ignore fuzzy\nmsgid "c"\nmsgstr "z"\n')
        gone = os.path.join(root, b"gone.po")
        runs = [
            ["--entries", original, odd],
            ["--entries", original, odd, gone],
            ["--entries", "--statistics", "--no-original", odd],
            [original, odd],
        ]
        for args in runs:
            sarif = run(program, ["--format=sarif"] + args)
            log = json.loads(sarif.stdout.decode("utf-8"))
            try:
                validator.validate(log)
            except jsonschema.ValidationError as error:
                sys.exit(f"the sarif log of {args!r} does not follow the schema: {error}")
            document = json.loads(run(program, ["--format=json"] + args).stdout)
            findings = [f for t in document["translations"] for f in t["findings"]]
            sarif_run = log["runs"][0]
            rules = [rule["id"] for rule in sarif_run["tool"]["driver"]["rules"]]
            results = sarif_run["results"]
            if len(results) != len(findings):
                sys.exit(f"{len(results)} sarif results for {len(findings)} findings: {args!r}")
            for result, finding in zip(results, findings):
                place = result["locations"][0]["physicalLocation"]
                name = urllib.parse.unquote_to_bytes(place["artifactLocation"]["uri"].removeprefix("file://"))
                if (result["ruleId"], rules[result["ruleIndex"]], result["level"], name,
                        place["region"]["startLine"]) != (finding["kind"], finding["kind"], finding["severity"],
                                                           exact(finding, "file"), finding["line"]):
                    sys.exit(f"sarif result {result!r} is not the finding {finding!r}")
            loaded = all(t["loaded"] for t in document["translations"])
            if sarif_run["invocations"][0]["executionSuccessful"] != loaded:
                sys.exit(f"executionSuccessful wrong for {args!r}")

            github = run(program, ["--format=github"] + args)
            commands = github_commands(github.stdout)
            annotations = [c for c in commands if c[0] != "notice" and c[1].get("title") != "polyvet-check"]
            if len(annotations) != len(findings):
                sys.exit(f"{len(annotations)} annotations for {len(findings)} findings: {github.stdout!r}")
            for (command, properties, message), finding in zip(annotations, findings):
                if (command, properties["title"], properties["file"], int(properties["line"])) != (
                        finding["severity"], finding["kind"], finding["file"], finding["line"]):
                    sys.exit(f"annotation {properties!r} is not the finding {finding!r}")
                if "message" in finding and not message.endswith(finding["message"]):
                    sys.exit(f"annotation {message!r} does not say {finding['message']!r}")
            failures = [c for c in commands if c[1].get("title") == "polyvet-check"]
            if len(failures) != sum(not t["loaded"] for t in document["translations"]):
                sys.exit(f"load failures not annotated: {github.stdout!r}")
            gnu = run(program, ["--format=gnu"] + args)
            matched = []
            for line in gnu.stdout.decode("utf-8", "replace").splitlines():
                match = matcher_line.match(line)
                if not match and re.search(r": \d+ translated messages?, ", line):
                    continue  # no place, no problem: the statistics
                if not match:
                    sys.exit(f"the problem matcher does not take {line!r}")
                matched.append((match.group(matcher["file"]), int(match.group(matcher["line"])),
                                match.group(matcher["severity"]), match.group(matcher["message"])))
            for (name, line, severity, message), finding in zip(matched, findings):
                if (name, line, severity) != (finding["file"], finding["line"], finding["severity"]):
                    sys.exit(f"the problem matcher reads {(name, line, severity)!r} for {finding!r}")
                if "message" in finding and not message.endswith(finding["message"]):
                    sys.exit(f"the problem matcher's message {message!r} is not {finding['message']!r}")
            if len(matched) != len(findings):
                sys.exit(f"{len(matched)} gnu lines for {len(findings)} findings")
            if github.returncode != document["status"] or sarif.returncode != document["status"]:
                sys.exit(f"exit status differs between formats for {args!r}")


STATISTICS = re.compile(r"(\d+) translated messages?(?:, (\d+) fuzzy translations?)?(?:, (\d+) untranslated messages?)?\.")


def check_statistics(program, corpus):
    catalogues = sorted(os.path.join(folder, name) for folder, _, names in os.walk(corpus) for name in names
                        if name.endswith(".po"))
    compared = 0
    for catalogue in catalogues:
        msgfmt = subprocess.run(["msgfmt", "--statistics", "-o", os.devnull, catalogue], capture_output=True,
                                env={**os.environ, "LC_ALL": "C"})
        if msgfmt.returncode != 0:
            continue  # a catalogue msgfmt refuses has no statistics of its own to compare
        match = STATISTICS.search(msgfmt.stderr.decode())
        if not match:
            sys.exit(f"msgfmt said {msgfmt.stderr!r} of {catalogue}")
        expected = {"translated": int(match.group(1)), "fuzzy": int(match.group(2) or 0),
                    "untranslated": int(match.group(3) or 0)}
        document = json.loads(run(program, ["--entries", "--statistics", "--format=json", catalogue]).stdout)
        statistics = document["translations"][0]["statistics"]
        got = {key: statistics[key] for key in expected}
        if got != expected:
            sys.exit(f"{catalogue}: statistics {got!r}, msgfmt --statistics {expected!r}")
        compared += 1
    if compared == 0:
        sys.exit(f"msgfmt read none of the catalogues in {corpus}")
    print(f"statistics of {compared} catalogue(s) as msgfmt's")


def main():
    program, sarif_schema, corpus, matcher = sys.argv[1:5]
    if not os.path.isfile(sarif_schema) or not os.path.isdir(corpus):
        print(f"skipped: no {sarif_schema} or {corpus}")
        sys.exit(SKIP)
    check_formats(program, sarif_schema, matcher)
    check_statistics(program, corpus)
    print("ok")


if __name__ == "__main__":
    main()
