#!/usr/bin/env python3
"""Writes variants of a pair of polyvet-bench-gen for the entry check's benchmarks.

    bench/variant-pairs.py KIND ORIGINAL TRANSLATED OUT_ORIGINAL OUT_TRANSLATED

KIND is one of
  latin1      both catalogues in ISO-8859-1 (the charset field says so), the
              few characters beyond it (such as arrows) written as '?';
  latin1-utf8 the same text as latin1, in UTF-8: what latin1 is measured
              against;
  untranslated  the translation is the original with a translated header:
              every entry is reported as not translated;
  missing     the translation is its header alone: every entry is missing;
  formats     the c-format flags of both catalogues rewritten, entry by entry
              in turn, to each format language the check knows, so that
              every language's parser and comparison is reached;
  findings    every form of the translation begins with a newline that its
              identifier lacks: every entry gives findings, one for each
              of its forms;
  suppressions  as findings, with a translator comment "polyvet: ..." on
              every fifth entry of the translation in turn: suppressions
              that silence, that silence nothing, and comments that are no
              suppression.
The same input always gives the same bytes.
"""

import re
import sys
import zlib

# The languages of the entry check, in the order of gettext's manual.
LANGUAGES = [
    "c", "objc", "c++", "python", "python-brace", "java", "java-printf", "csharp", "javascript", "scheme",
    "lisp", "elisp", "librep", "rust", "go", "ruby", "sh", "sh-printf", "awk", "lua", "object-pascal",
    "modula2", "d", "ocaml", "smalltalk", "qt", "qt-plural", "kde", "kde-kuit", "boost", "tcl", "perl",
    "perl-brace", "php", "gcc-internal", "gfc-internal", "ycp",
]


# The translator comments of the suppressions variant, in turn.
SUPPRESSIONS = [
    b"# polyvet: ignore newlines",
    b"# polyvet: ignore fuzzy, parameters",
    b"# polyvet: ignore",
    b"# polyvet: nonsense",
    b"# polyvet: ignore newlines, missing, no-such-kind",
]


def header_end(text):
    """The offset just after the header entry (the first empty line)."""
    at = text.find(b"\n\n")
    return len(text) if at < 0 else at + 1


def main():
    kind, original_in, translated_in, original_out, translated_out = sys.argv[1:6]
    original = open(original_in, "rb").read()
    translated = open(translated_in, "rb").read()
    if kind in ("latin1", "latin1-utf8"):
        def convert(text):
            text = text.decode("utf-8").encode("iso-8859-1", errors="replace").decode("iso-8859-1")
            if kind == "latin1-utf8":
                return text.encode("utf-8")
            return text.replace("charset=UTF-8", "charset=ISO-8859-1").encode("iso-8859-1")
        original, translated = convert(original), convert(translated)
    elif kind == "untranslated":
        translated = translated[:header_end(translated)] + original[header_end(original):]
    elif kind == "missing":
        translated = translated[:header_end(translated)]
    elif kind == "formats":
        # Each entry's language follows from its identifier's line, so that
        # an entry has the same flag in both catalogues.
        def flag(match):
            language = LANGUAGES[zlib.crc32(match.group(1)) % len(LANGUAGES)]
            return b"#, " + language.encode() + b"-format\n" + match.group(1)
        original, translated = (re.sub(rb"#, c-format\n(msgid [^\n]*)", flag, text)
                                for text in (original, translated))
    elif kind in ("findings", "suppressions"):
        start = header_end(translated)
        body = re.sub(rb'^(msgstr(?:\[[0-9]+\])? ")', rb"\1\\n", translated[start:], flags=re.M)
        if kind == "suppressions":
            entries = body.split(b"\n\n")
            for i in range(0, len(entries), 5):
                entries[i] = SUPPRESSIONS[i // 5 % len(SUPPRESSIONS)] + b"\n" + entries[i]
            body = b"\n\n".join(entries)
        translated = translated[:start] + body
    else:
        sys.exit(f"unknown kind {kind}")
    open(original_out, "wb").write(original)
    open(translated_out, "wb").write(translated)


if __name__ == "__main__":
    main()
