#!/usr/bin/python3
"""polyvet-check --format=json against docs/polyvet-check.schema.json.

    json_schema_test.py POLYVET_CHECK SCHEMA EXAMPLES

Runs polyvet-check on catalogues whose text and names are not UTF-8, on a
folder, on a file that does not load and on the sample pair; every document
must parse with Python's json module, follow the schema, and give back the
exact bytes of each text field.
"""

import base64
import json
import os
import subprocess
import sys
import tempfile

import jsonschema


def exact(obj, key):
    """The exact bytes of a text field."""
    if key + "_base64" in obj:
        return base64.b64decode(obj[key + "_base64"], validate=True)
    return obj[key].encode("utf-8")


def main():
    program, schema_path, examples = sys.argv[1:4]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)

    with tempfile.TemporaryDirectory() as scratch:
        root = os.fsencode(scratch)
        hostile = b'msgid "\xff\xfe\x80 \x01\x1f\\" \\\\ \xc0\xaf \xed\xa0\x80 caf\xc3\xa9 \xf0\x9f\x98\x80"'
        original = os.path.join(root, b"default.po")
        with open(original, "wb") as f:
            f.write(hostile + b"\r\nmsgid \"%d\"\n")
        folder = os.path.join(root, b"po\xe9")
        os.mkdir(folder)
        with open(os.path.join(folder, b"de.po"), "wb") as f:
            f.write(b'msgid "%d"\nmsgstr "%s"\n')
        with open(os.path.join(folder, b"\xfe.po"), "wb") as f:
            f.write(hostile + b"\nmsgstr \"x\"\n")
        runs = [
            [original, folder, os.path.join(root, b"missing\xff.po")],
            [os.path.join(root, b"gone.po"), folder],
            [os.fsencode(examples + "/default.po"), os.fsencode(examples + "/de.po")],
        ]
        for args in runs:
            done = subprocess.run([program, "--format=json", "--mode=printf"] + args, capture_output=True)
            if done.returncode not in (0, 1, 2):
                sys.exit(f"exit status {done.returncode} for {args!r}")
            document = json.loads(done.stdout.decode("utf-8"))
            validator.validate(document)
            if exact(document["original"], "file") != args[0]:
                sys.exit(f"the original's name is not kept exactly: {document['original']!r}")
            if document["status"] != done.returncode:
                sys.exit(f"status {document['status']} but exit status {done.returncode}")
            texts = {exact(f, "text") for t in document["translations"] for f in t["findings"]}
            if args is runs[0] and hostile not in texts:
                sys.exit(f"the identifier line is not kept exactly: {texts!r}")
        # The entry check: statistics, a suppression that silences nothing,
        # and a catalogue checked against itself, read from standard input,
        # in a document without an original.
        suppressed = os.path.join(root, b"suppressed.po")
        with open(suppressed, "wb") as f:
            f.write(b'# polyvet: ignore fuzzy\nmsgid "%d"\nmsgstr "%s"\n\nmsgid "x"\nmsgstr ""\n')
        entry_runs = [
            (["--entries", "--statistics", original, suppressed], None),
            (["--entries", "--fail-under=90", "--no-original", suppressed], None),
            (["--entries", "--stdin-name=named.po", "-"], b'msgid "a\\n"\nmsgstr "b"\n'),
        ]
        for args, stdin in entry_runs:
            done = subprocess.run([program, "--format=json"] + args, capture_output=True, input=stdin)
            document = json.loads(done.stdout.decode("utf-8"))
            validator.validate(document)
            if document["status"] != done.returncode or done.returncode != 1:
                sys.exit(f"status {document['status']}, exit status {done.returncode} for {args!r}")
            if ("original" in document) != (args[-2] == original):
                sys.exit(f"the original is not there exactly when given: {document!r}")
            kinds = {f["kind"] for t in document["translations"] for f in t["findings"]}
            if not kinds:
                sys.exit(f"no findings for {args!r}")
        # The first run: the folder's two files in byte order, then the missing one.
        done = subprocess.run([program, "--format=json"] + runs[0], capture_output=True)
        names = [exact(t, "file") for t in json.loads(done.stdout)["translations"]]
        expected = [os.path.join(folder, b"de.po"), os.path.join(folder, b"\xfe.po"), runs[0][2]]
        if names != expected:
            sys.exit(f"translations {names!r}, expected {expected!r}")
    print("ok")


if __name__ == "__main__":
    main()
