#pragma once

// Lines and locales where a shortcut of the line comparison could go wrong,
// for the collator's tests and the lookup's.

#include <algorithm>
#include <random>
#include <string>
#include <vector>

// Lines where a shortcut could go wrong: letter case and the tailorings
// that change it (Turkish i), contractions of ASCII letters (Czech ch,
// Danish aa, Croatian lj, Spanish ll), ASCII lines that equal non-ASCII
// ones (sharp s, ligatures, fullwidth letters, ignorable characters),
// accents precomposed and combining, punctuation that other settings
// ignore, Japanese marks whose weight depends on the character before,
// undecodable bytes.
inline const std::vector<std::string> TrickyLines = {
    "",
    " ",
    "\"",
    "\"\"",
    "msgid \"\"",
    "msgid \"File\"",
    "MSGID \"FILE\"",
    "msgid \"file \"",
    "msgid \"Close...\"",
    "msgid \"Close\"",
    "msgid \"Clos\"",
    "c",
    "h",
    "ch",
    "CH",
    "Ch",
    "cH",
    "cha",
    "cza",
    "hc",
    "a",
    "aa",
    "AA",
    "Aa",
    "ab",
    "\xc3\xa5",
    "\xc3\x85",
    "i",
    "I",
    "\xc4\xb1",
    "\xc4\xb0",
    "dz",
    "DZ",
    "\xc7\x86",
    "\xc7\x85",
    "d\xc5\xbe",
    "lj",
    "LJ",
    "\xc7\x89",
    "ll",
    "LL",
    "l",
    "L",
    "n",
    "nj",
    "Stra\xc3\x9f"
    "e",
    "STRASSE",
    "strasse",
    "Strasse",
    "ss",
    "\xc3\x9f",
    "\xef\xac\x81le",
    "file",
    "FILE",
    "fi",
    "\xef\xbc\xa6\xef\xbd\x89\xef\xbd\x8c\xef\xbd\x85",
    "fi\x01le",
    "fi\x1fle",
    "file\t",
    "a\tb",
    "a b",
    "a-b",
    "a_b",
    "-ab",
    "a\xc2\xad"
    "b",
    "a\xe2\x80\x8b"
    "b",
    "e\xcc\x81",
    "\xc3\xa9",
    "\xc3\x89",
    "E\xcc\x81",
    "resume",
    "r\xc3\xa9sum\xc3\xa9",
    "10",
    "010",
    "1O",
    "%s",
    "%S",
    "%1",
    "%d",
    "%D",
    "\xe0\xb9\x80\xe0\xb8\x81",
    "\xe0\xb8\x81\xe0\xb9\x80",
    "\xe3\x82\xab",
    "\xe3\x81\x8b",
    "\xef\xbd\xb6",
    "\xe3\x82\xab\xe3\x83\xbc",
    "\xe3\x82\xab\xe3\x82\xa2",
    "\xe3\x81\x8b\xe3\x81\x82",
    "\xff",
    "a\xc3",
    "\xed\xa0\x80",
    "l\xc2\xb7l",
    "L\xc2\xb7L",
    "ae",
    "\xc3\xa6",
    "AE",
    "oe",
    "\xc3\xb6",
    "o\xcc\x88",
    "OE",
    "u\xcc\x88"
    "ber",
    "\xc3\xbc"
    "ber",
    "UEBER",
    "ueber",
    "\xc5\x93",
    "th",
    "\xc3\xbe",
    "w",
    "v",
    "vv",
    "W",
    "y",
    "\xc3\xbd",
    "~",
    "`",
    "^",
    "\\",
    "|",
    "{}",
    "[]",
    "<>",
    // Characters of two UTF-8 bytes, which the hash takes from a table, next
    // to the lines they equal: no-break space, feminine ordinal, superscript
    // two, micro sign and mu, long s, ij, Kelvin and Angstrom signs (three
    // bytes), Cyrillic short i and Greek alpha with tonos precomposed and
    // combined, Catalan l with middle dot, Polish l with stroke, modifier
    // apostrophe, Hebrew and Arabic letters with and without points.
    "a\xc2\xa0"
    "b",
    "\xc2\xaa",
    "\xc2\xb2",
    "2",
    "\xc2\xb5",
    "\xce\xbc",
    "\xc5\xbf",
    "s",
    "\xc4\xb3",
    "ij",
    "\xe2\x84\xaa",
    "k",
    "\xe2\x84\xab",
    "\xd0\xb9",
    "\xd0\x99",
    "\xd0\xb8\xcc\x86",
    "\xd0\xb8",
    "\xce\xac",
    "\xce\xb1\xcc\x81",
    "\xce\x86",
    "\xce\xb1",
    "\xc5\x80",
    "\xc5\x80l",
    "l\xc2\xb7",
    "\xc5\x82",
    "\xc5\x81\xc3\xb3"
    "d\xc5\xba",
    "\xca\xbc",
    "'",
    "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d",
    "\xd7\xa9\xd7\x81\xd7\x9c\xd7\x95\xd7\x9d",
    "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85",
    "\xd9\x84\xd8\xa7",
    "\xd8\xb3\xd9\x8e\xd9\x84\xd8\xa7\xd9\x85",
    "\xc3\xb8",
    "\xc3\x98",
    "O",
    "\xc3\xa4",
    "a\xcc\x88",
    "\xc3\xa4\xcc\x88",
    "\xc3\xb1",
    "n\xcc\x83",
    "\xc3\xbf",
    "\xc5\x89",
    "\xca\xbcn",
    "cs",
    "CS",
    "gy",
    "\xc4\x91",
    "\xc4\x90",
    "\xc4\x83",
    "a\xcc\x86",
    // Contractions of ASCII letters, doubled ones among them (Hungarian
    // ccs for cs cs, Welsh ll and ngh, Danish aa), next to what they equal.
    "ccs",
    "cscs",
    "CCS",
    "ddzs",
    "dzsdzs",
    "dzs",
    "DZS",
    "ssz",
    "szsz",
    "lly",
    "lyly",
    "nny",
    "aaa",
    "aab",
    "Aa\xc3\xa5",
    "\xc3\xa5\xc3\xa5",
    "ngh",
    "ng",
    "NG",
    "rh",
    "dd",
    "ff",
    "ph",
    "xch",
    "chch",
    "c-h",
    "a a",
    // A prefix rule that begins inside a contraction: the middle dot after
    // l, inside Welsh ll.
    "ll\xc2\xb7",
    "LL\xc2\xb7",
    "lll\xc2\xb7",
    "Ll\xce\x87",
    "l\xc2\xb7l",
    // Characters of three and four bytes, which the table takes as lines
    // meet them: Hangul precomposed and as jamo, Han characters, fullwidth
    // and ideographic space, Thai and Lao vowels written before their
    // consonant, a Tibetan vowel and its parts, kana with the prolonged
    // sound and iteration marks, an emoji, a character beyond the BMP.
    "\xed\x95\x9c",
    "\xe1\x84\x92\xe1\x85\xa1\xe1\x86\xab",
    "\xe4\xb8\xad\xe6\x96\x87",
    "\xe4\xb8\xad",
    "\xef\xbc\xa1",
    "A",
    "\xe3\x80\x80",
    "a\xe3\x80\x80"
    "b",
    "\xe0\xb9\x80",
    "\xe0\xb8\x81",
    "\xe0\xbb\x80\xe0\xba\x81",
    "\xe0\xba\x81\xe0\xbb\x80",
    "\xe0\xbd\xb3",
    "\xe0\xbd\xb1\xe0\xbd\xb2",
    "\xe3\x81\x8b\xe3\x83\xbc",
    "\xe3\x81\x8b\xe3\x82\x9d",
    "\xe3\x81\x8b\xe3\x81\x8b",
    "\xe3\x83\xbc",
    "\xe3\x82\x9d",
    "\xf0\x9f\x98\x80",
    "\xf0\xa0\x80\x80",
    "\xe2\x80\x8b",
    "x\xe2\x80\x8b",
    "x",
};

inline std::string AsciiTurned(const std::string& line)
{
    std::string turned = line;
    for (char& c : turned)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return turned;
}

// The tricky lines, their letter case turned, inside identifier lines, and
// short random ASCII lines over letters that contractions and case
// tailorings concern.
inline std::vector<std::string> TestLines()
{
    std::vector<std::string> lines;
    for (const auto& line : TrickyLines) {
        lines.push_back(line);
        lines.push_back(AsciiTurned(line));
        lines.push_back("msgid \"" + line + "\"");
    }
    std::mt19937 random(7);
    const std::string alphabet = "aAcChHiIlLjJsSzZ -.\"1";
    for (int n = 0; n < 200; ++n) {
        std::string line;
        const int length = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < length; ++k)
            line += alphabet[random() % alphabet.size()];
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

// Locales chosen for what their collations do to the table's characters:
// nothing (root, en, de, fr_CA with its backward accents), letter case
// (tr), letters of their own (sv, pl, ru, el, he, ar, vi), a contraction
// with a non-ASCII character (ca), ASCII contractions (da, cs, hr, cy, hu),
// punctuation ignored by default (th is alternate shifted unless told),
// prefix rules and kana (ja), a tailoring of thousands of Han characters
// (zh), Hangul (ko).
inline const char* const TestLocales[] = {"root", "en", "de", "fr_CA", "tr", "sv", "pl", "ru", "el", "he", "ar",
                                          "vi",   "ca", "hu", "da",    "cs", "hr", "cy", "th", "ja", "zh", "ko"};
