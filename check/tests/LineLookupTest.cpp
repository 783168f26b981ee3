// The lookup's shortcuts against plain ICU and against the plain scan: the
// line comparison's ASCII class table and the line hashes must agree with
// ICU's own comparison, and the index must find exactly the first line that
// TLineList::IndexOf finds.

#include "CatalogueText.h"
#include "CheckRun.h"
#include "EngineTuning.h"
#include "FirstMatch.h"
#include "LineCollator.h"
#include "LineLookup.h"
#include "ParameterCheck.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// ICU's comparison set up as the line comparison is, without any shortcut.
class TIcuReference
{
public:
    explicit TIcuReference(const char* locale)
    {
        UErrorCode status = U_ZERO_ERROR;
        FCollator = ucol_open(locale, &status);
        ucol_setAttribute(FCollator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
        ucol_setAttribute(FCollator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
        ucol_setAttribute(FCollator, UCOL_NORMALIZATION_MODE, UCOL_OFF, &status);
        EXPECT_TRUE(U_SUCCESS(status)) << locale << ": " << u_errorName(status);
    }
    ~TIcuReference() { ucol_close(FCollator); }
    TIcuReference(const TIcuReference&) = delete;
    TIcuReference& operator=(const TIcuReference&) = delete;

    bool Equal(const std::string& a, const std::string& b) const
    {
        std::u16string ua, ub;
        TLineCollator::DecodeLine(a, ua);
        TLineCollator::DecodeLine(b, ub);
        return ucol_strcoll(FCollator, ua.data(), static_cast<int32_t>(ua.size()), ub.data(),
                            static_cast<int32_t>(ub.size()))
            == UCOL_EQUAL;
    }

    // The first count non-zero primary weights of the line's collation
    // elements (all of them when it has fewer).
    std::vector<std::uint32_t> LeadingPrimaries(const std::string& line, std::size_t count) const
    {
        std::u16string text;
        TLineCollator::DecodeLine(line, text);
        UErrorCode status = U_ZERO_ERROR;
        UCollationElements* elements = ucol_openElements(FCollator, text.data(), static_cast<int32_t>(text.size()),
                                                         &status);
        std::vector<std::uint32_t> primaries;
        while (U_SUCCESS(status) && primaries.size() < count) {
            const std::int32_t element = ucol_next(elements, &status);
            if (element == UCOL_NULLORDER)
                break;
            if (const auto primary = static_cast<std::uint32_t>(element) >> 16)
                primaries.push_back(primary);
        }
        EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
        ucol_closeElements(elements);
        return primaries;
    }

private:
    UCollator* FCollator = nullptr;
};

// Lines where a shortcut could go wrong: letter case and the tailorings
// that change it (Turkish i), contractions of ASCII letters (Czech ch,
// Danish aa, Croatian lj, Spanish ll), ASCII lines that equal non-ASCII
// ones (sharp s, ligatures, fullwidth letters, ignorable characters),
// accents precomposed and combining, punctuation that other settings
// ignore, Japanese marks whose weight depends on the character before,
// undecodable bytes.
const std::vector<std::string> trickyLines = {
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

std::string AsciiTurned(const std::string& line)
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
std::vector<std::string> testLines()
{
    std::vector<std::string> lines;
    for (const auto& line : trickyLines) {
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
const char* const testLocales[] = {"root", "en", "de", "fr_CA", "tr", "sv", "pl", "ru", "el", "he", "ar",
                                   "vi",   "ca", "hu", "da",    "cs", "hr", "cy", "th", "ja", "zh", "ko"};

} // namespace

// Every shortcut against ICU itself, with the facts written at build time
// and with the facts derived from ICU when the collator is made: the same
// equal pairs, and equal lines with equal hashes. Both ways of preparing
// must give the very same hashes, or the built-in facts are not ICU's.
TEST(LineCollator, ShortcutsAgreeWithIcuOnEveryPairOfLines)
{
    const auto lines = testLines();
    for (const char* locale : testLocales) {
        SCOPED_TRACE(locale);
        std::vector<std::uint64_t> builtInHashes;
        for (const auto preparation : {TLineCollator::prShortcuts, TLineCollator::prDeriveFacts}) {
            SCOPED_TRACE(preparation == TLineCollator::prShortcuts ? "built-in facts" : "derived facts");
            const auto collator = TLineCollator::Create(locale, preparation);
            EXPECT_EQ(collator->HashMode(), TLineCollator::hmElementsTable);
            EXPECT_TRUE(collator->HasAsciiComparison());
            EXPECT_EQ(collator->UsesBuiltInFacts(), preparation == TLineCollator::prShortcuts);
            const TIcuReference icu(collator->Locale().c_str());

            std::vector<std::uint64_t> hashes;
            TLineCollator::THasher hasher(*collator); // one hasher for all: its reused state must not leak
            for (const auto& line : lines) {
                hashes.push_back(hasher.Hash(line));
                EXPECT_EQ(hashes.back(), collator->LineHash(line)) << line;
            }
            int equalPairs = 0;
            for (std::size_t i = 0; i < lines.size(); ++i)
                for (std::size_t j = i; j < lines.size(); ++j) {
                    const bool equal = icu.Equal(lines[i], lines[j]);
                    equalPairs += equal;
                    ASSERT_EQ(collator->Same(lines[i], lines[j]), equal) << lines[i] << " / " << lines[j];
                    ASSERT_EQ(collator->Same(lines[j], lines[i]), equal) << lines[j] << " / " << lines[i];
                    if (equal) {
                        ASSERT_EQ(hashes[i], hashes[j]) << lines[i] << " / " << lines[j];
                    }
                }
            // Hashes that collided for most unequal lines would make the
            // index no faster than a scan.
            std::vector<std::uint64_t> distinct = hashes;
            std::sort(distinct.begin(), distinct.end());
            distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
            EXPECT_GT(distinct.size(), lines.size() / 2);
            EXPECT_GT(equalPairs, static_cast<int>(lines.size())); // equal pairs beyond identity
            if (builtInHashes.empty())
                builtInHashes = hashes;
            else
                EXPECT_TRUE(hashes == builtInHashes);
        }
    }
}

// The table's hashes are those of ICU's collation elements, taken four
// ASCII characters at a time or one by one, with a contraction or prefix
// string starting at every place of a group of four and next to one, and
// the leading primary weights the index leaves lines out by are ICU's.
TEST(LineCollator, TheTableHashesAndLeadingWeightsAreIcus)
{
    std::vector<std::string> lines = testLines();
    const std::string identifier = "msgid \"";
    for (const char* inner : {"l\xc2\xb7", "L\xc2\xb7", "\xc5\x80", "ch", "CH", "aa", "lj", "nj", "dz", "dzs", "cs",
                              "ccs", "ll", "ngh", "rh", "th", "ss", "x\xe2\x80\x8b", "\xe3\x82\xab\xe3\x83\xbc"})
        for (std::size_t before = 0; before <= identifier.size(); ++before)
            for (const char* after : {"", "e", "ef", "efg", "efgh i"}) {
                const std::string front = identifier.substr(0, before);
                lines.push_back(front + inner + after);
                lines.push_back(front + inner + inner + after);
                lines.push_back(AsciiTurned(front + inner + after));
            }
    for (const char* locale : testLocales) {
        SCOPED_TRACE(locale);
        const TIcuReference icu(locale);
        for (const auto preparation : {TLineCollator::prShortcuts, TLineCollator::prDeriveFacts}) {
            const auto collator = TLineCollator::Create(locale, preparation);
            ASSERT_EQ(collator->HashMode(), TLineCollator::hmElementsTable);
            TLineCollator::THasher hasher(*collator);
            TLineCollator::THasher reference(*collator);
            std::vector<std::pair<std::vector<std::uint32_t>, std::uint64_t>> leading;
            for (const auto& line : lines) {
                ASSERT_EQ(hasher.Hash(line), reference.HashThroughIcu(line)) << line;
                std::uint64_t folded = 0;
                if (collator->LeadingPrimaries(line, 6, folded))
                    leading.emplace_back(icu.LeadingPrimaries(line, 6), folded);
            }
            // Equal leading weights fold to one value, different ones to
            // different values.
            EXPECT_GT(leading.size(), lines.size() / 2);
            std::sort(leading.begin(), leading.end());
            for (std::size_t i = 1; i < leading.size(); ++i)
                ASSERT_EQ(leading[i].first == leading[i - 1].first, leading[i].second == leading[i - 1].second);
            std::sort(leading.begin(), leading.end(), [](const auto& x, const auto& y) { return x.second < y.second; });
            for (std::size_t i = 1; i < leading.size(); ++i)
                ASSERT_EQ(leading[i].first == leading[i - 1].first, leading[i].second == leading[i - 1].second);
        }
    }
}

// A collator whose shortcuts cannot be prepared compares every line through
// ICU; a check run with it writes the same report, in every mode.
TEST(LineCollator, WithoutShortcutsTheReportIsUnchanged)
{
    // The tricky lines as identifiers, found in a translation that holds
    // some of them in turned case and some not at all, with parameters
    // that differ only by letter case, by punctuation or not at all.
    const auto lines = testLines();
    std::string original = "msgid \"\"\nmsgstr \"\"\n";
    std::string translation = original;
    std::mt19937 random(3);
    const char* const parameters[] = {"%1 %s", "%1 %S", "%-5s", "%.5s", "%i", "%I"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find_first_of("\"\\") != std::string::npos)
            continue;
        const std::string source = lines[i] + " " + parameters[random() % 6];
        original += "msgid \"" + source + "\"\nmsgstr \"\"\n";
        if (random() % 4 == 0)
            continue;
        std::string found = random() % 2 ? AsciiTurned(source) : source;
        translation += "msgid \"" + found + "\"\nmsgstr \"" + lines[i] + " " + parameters[random() % 6] + "\"\n";
    }
    const TTempDir dir;
    const std::string originalName = dir.Write("default.po", original);
    const std::string translationName = dir.Write("xx.po", translation);
    for (const char* locale : {"root", "tr", "cs", "th", "ja"}) {
        SCOPED_TRACE(locale);
        const auto plain = TLineCollator::Create(locale, TLineCollator::prFailForTesting);
        EXPECT_EQ(plain->HashMode(), TLineCollator::hmSortKey);
        EXPECT_FALSE(plain->HasAsciiComparison());
        for (int mode : {pcmNone, pcmNumbered, pcmPrintf}) {
            TLinesReport expected;
            TLinesReport report;
            const auto expectedResult = CheckCatalogues(originalName, translationName, mode, expected,
                                                        {TLineCollator::Create(locale), nullptr});
            const auto result = CheckCatalogues(originalName, translationName, mode, report, {plain, nullptr});
            EXPECT_GT(expectedResult.IssueCount, 10) << mode;
            EXPECT_EQ(result.IssueCount, expectedResult.IssueCount) << mode;
            EXPECT_EQ(report.Lines, expected.Lines) << mode;
        }
    }
}

TEST(LineLookup, FindsTheSameFirstLineAsThePlainScan)
{
    // Thousands of filler lines (enough for the index to be built on several
    // threads) with the tricky lines scattered among them, several times and
    // in turned case, so that the first of several equal lines matters.
    const auto tricky = testLines();
    std::mt19937 random(11);
    for (const char* locale : {"root", "tr", "cs", "th"}) {
        SCOPED_TRACE(locale);
        const auto collator = TLineCollator::Create(locale);
        TLineList list(collator);
        for (int n = 0; n < 12000; ++n) {
            if (random() % 8 == 0)
                list.Append(tricky[random() % tricky.size()]);
            else
                list.Append("#: src/unit" + std::to_string(n) + ".cpp:" + std::to_string(random() % 1000));
        }
        std::vector<std::string> queries = tricky;
        queries.insert(queries.end(),
                       {"#: src/unit5.cpp:1", "#: SRC/UNIT17.CPP:", "not in the list", "\xc3\xa9t\xc3\xa9"});
        std::vector<std::string_view> views(queries.begin(), queries.end());
        const auto hashes = HashLines(*collator, views, 3);

        std::vector<TLineIndex> expected;
        for (const auto& query : queries)
            expected.push_back(list.IndexOf(query));
        EXPECT_TRUE(std::count(expected.begin(), expected.end(), -1) > 0);
        for (unsigned threads : {1u, 4u}) {
            const TLineLookup lookup(list, {.Threads = threads});
            for (std::size_t q = 0; q < queries.size(); ++q)
                ASSERT_EQ(FirstMatch(lookup, queries[q]), expected[q]) << threads << " threads: " << queries[q];
            std::vector<TLineIndex> first(views.size(), -2);
            lookup.FirstMatches(views, hashes, first);
            EXPECT_EQ(first, expected) << threads << " threads, hashed before";
        }
    }
    const TLineList empty(TLineCollator::Create("root"));
    EXPECT_EQ(FirstMatch(TLineLookup(empty), "a"), -1);
}

// Large texts are split in pieces on several threads; the lines must be
// those of a split in one piece, whatever line ends meet at the cuts. Pieces
// of 4 KiB put texts of kilobytes on that path.
TEST(LineSplit, ALargeTextSplitsAsInOnePiece)
{
    TEngineTuning tuning;
    tuning.SplitPieceSize = 4096;
    const TEngineTuningScope scope(tuning);
    auto splitOneByOne = [](std::string_view bytes) {
        std::vector<std::string_view> lines;
        std::size_t p = 0;
        while (p < bytes.size() && bytes[p] != '\0') {
            const std::size_t start = p;
            while (p < bytes.size() && bytes[p] != '\r' && bytes[p] != '\n' && bytes[p] != '\0')
                ++p;
            lines.push_back(bytes.substr(start, p - start));
            if (p < bytes.size() && bytes[p] == '\r')
                ++p;
            if (p < bytes.size() && bytes[p] == '\n')
                ++p;
        }
        return lines;
    };
    std::mt19937 random(5);
    const std::vector<std::string> ends = {"\n", "\r\n", "\r", "\n\r", "\r\r\n", "\n\n"};
    std::string text;
    while (text.size() < (std::size_t(9) << 14)) {
        text.append(random() % 40, 'x');
        text += ends[random() % ends.size()];
    }
    std::string onlyCr(std::size_t(3) << 14, 'y'); // no LF to cut after
    for (std::size_t i = 50; i < onlyCr.size(); i += 97)
        onlyCr[i] = '\r';
    const struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"mixed line ends", text},
        {"ends with a lone CR", text + "tail\r"},
        {"zero byte in the middle", text.substr(0, text.size() / 2) + "z"s + '\0' + text},
        {"only CR line ends", onlyCr},
        {"one line", std::string(std::size_t(5) << 14, 'w')},
    };
    for (const auto& c : cases) {
        std::vector<std::string_view> lines = {"kept"};
        SplitCatalogueText(c.Bytes, lines);
        auto expected = splitOneByOne(c.Bytes);
        expected.insert(expected.begin(), "kept");
        ASSERT_EQ(lines.size(), expected.size()) << c.Name;
        EXPECT_TRUE(lines == expected) << c.Name;
    }
}
