// The index behind the walk's lookups, whatever the line hashes are: lines
// crowded into one region, or all of one hash, must still find exactly the
// first line that the plain scan of TLineList::IndexOf finds, and a run on
// such a translation must end with the same report.

#include "CatalogueText.h"
#include "CheckRun.h"
#include "FirstMatch.h"
#include "LineCollator.h"
#include "LineLookup.h"
#include "ParameterCheck.h"
#include "TestFiles.h"
#include "TestSeams.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Lines and the same lines in other letter case, repeated, with lines of
// their own between them, so that which of several equal lines comes first
// matters; and queries for each of them and for lines that are absent.
struct TListCase {
    std::vector<std::string> Lines;
    std::vector<std::string> Queries;
};

TListCase crowdedList(std::size_t count)
{
    const std::vector<std::string> words = {"msgid \"Close\"",
                                            "MSGID \"CLOSE\"",
                                            "msgid \"close\" ",
                                            "msgid \"Open %s\"",
                                            "msgid \"OPEN %S\"",
                                            "msgstr \"\"",
                                            "",
                                            "#: main.c:10",
                                            "\"",
                                            "msgid \"Stra\xc3\x9f"
                                            "e\"",
                                            "msgid \"STRASSE\"",
                                            "msgid \"\xc3\xa9t\xc3\xa9\"",
                                            "msgid \"\xc3\x89T\xc3\x89\""};
    std::mt19937 random(3);
    TListCase c;
    for (std::size_t i = 0; i < count; ++i) {
        if (random() % 4 == 0)
            c.Lines.push_back(words[random() % words.size()]);
        else
            c.Lines.push_back("msgid \"entry " + std::to_string(random() % (count / 2)) + "\"");
    }
    c.Queries = words;
    for (std::size_t i = 0; i < count / 2; i += 7) {
        c.Queries.push_back("msgid \"entry " + std::to_string(i) + "\"");
        c.Queries.push_back("MSGID \"ENTRY " + std::to_string(i) + "\"");
    }
    c.Queries.insert(c.Queries.end(), {"msgid \"absent\"", "msgid \"entry\"", "msgid \"Close\"  ", "x"});
    return c;
}

} // namespace

TEST(LineIndex, AnyHashesGiveTheFirstLineOfThePlainScan)
{
    const struct {
        const char* Name;
        std::uint64_t Mask;
        bool SpillsInOnePart; // the index in one region
        bool SpillsInParts;   // in regions
    } masks[] = {
        {"the hashes as they are", ~std::uint64_t(0), false, false},
        {"every line in the first region", 0x00FF'FFFF'FFFF'FFFFull, false, false},
        {"one tag and 256 slots for all", 0xFFull, true, true},
        {"one hash for all lines", 0, true, true},
    };
    const TListCase list = crowdedList(1500);
    for (const char* locale : {"root", "tr", "cs"}) {
        const auto collator = TLineCollator::Create(locale);
        TLineList lines(collator);
        for (const auto& line : list.Lines)
            lines.Append(line);
        std::vector<TLineIndex> expected;
        for (const auto& query : list.Queries)
            expected.push_back(lines.IndexOf(query));
        ASSERT_GT(std::count(expected.begin(), expected.end(), -1), 3);
        const std::vector<std::string_view> queries(list.Queries.begin(), list.Queries.end());

        for (const auto& m : masks) {
            TEngineTuning tuning;
            tuning.LinesPerThread = 64; // regions from 128 lines on
            TTestSeams seams;
            seams.IndexHashMask = m.Mask;
            for (unsigned parts : {1u, 8u}) {
                SCOPED_TRACE(std::string(locale) + ", " + m.Name + ", " + std::to_string(parts) + " parts");
                const TLineLookup lookup(lines, {.Threads = parts, .Tuning = tuning, .Seams = &seams});
                if (parts == 1 ? m.SpillsInOnePart : m.SpillsInParts) {
                    EXPECT_GT(lookup.SpillCount(), 0u);
                }
                std::vector<TLineIndex> first(queries.size(), -2);
                lookup.FirstMatches(queries, {}, first);
                EXPECT_EQ(first, expected);
                std::vector<TLineIndex> firstByHash(queries.size(), -2);
                lookup.FirstMatches(queries, HashLines(*collator, queries, 0, tuning, &seams), firstByHash);
                EXPECT_EQ(firstByHash, expected);
                for (std::size_t q = 0; q < queries.size(); ++q)
                    ASSERT_EQ(FirstMatch(lookup, queries[q]), expected[q]) << queries[q];
                // Every line of the list finds the first of its equals.
                for (TLineIndex i = 0; i < lines.Count(); i += 5)
                    ASSERT_EQ(FirstMatch(lookup, lines.Get(i)), lines.IndexOf(lines.Get(i))) << lines.Get(i);
            }
        }
    }
}

// An index told the lines it will be asked for leaves out lines that
// cannot equal any of them; every line it is asked for, announced or not,
// must still find the first line of the plain scan. The lines hold
// ignorable control characters before their text, other letter case, an
// expansion (sharp s), contractions (Czech ch, l with a middle dot) and
// short lines, in several collations.
TEST(LineIndex, APreparedIndexGivesTheFirstLineOfThePlainScan)
{
    TListCase list = crowdedList(1500);
    const std::vector<std::string> more = {"\x01msgid \"Close\"",
                                           "msgid\x01 \"CLOSE\"",
                                           "chmsgid \"x\"",
                                           "msgid \"ch\"",
                                           "MSGID \"CH\"",
                                           "l\xc2\xb7msgid",
                                           "L\xc2\xb7MSGID",
                                           "m",
                                           "M",
                                           "msgstr \"Close\"",
                                           "ms",
                                           "\x01",
                                           "msgid \"Strasse\"",
                                           "msgid \"STRA\xc3\x9f\x45\""};
    for (std::size_t i = 0; i < list.Lines.size(); i += 50)
        list.Lines.insert(list.Lines.begin() + static_cast<std::ptrdiff_t>(i), more[i / 50 % more.size()]);
    // Announced: the identifier-like queries and a few short lines.
    std::vector<std::string> announced;
    for (const auto& query : list.Queries)
        if (query.rfind("msgid", 0) == 0 || query.rfind("MSGID", 0) == 0)
            announced.push_back(query);
    announced.insert(announced.end(), {"m", "MSGID \"ch\"", "msgid \"STRASSE\""});
    const std::vector<std::string_view> asked(announced.begin(), announced.end());
    std::vector<std::string_view> others(list.Queries.begin(), list.Queries.end());
    others.insert(others.end(), more.begin(), more.end());

    for (const char* locale : {"root", "cs", "tr", "th", "da"}) {
        const auto collator = TLineCollator::Create(locale);
        TLineList lines(collator);
        for (const auto& line : list.Lines)
            lines.Append(line);
        TEngineTuning tuning;
        tuning.LinesPerThread = 64;
        for (unsigned parts : {1u, 8u}) {
            SCOPED_TRACE(std::string(locale) + ", " + std::to_string(parts) + " parts");
            const TLineLookup lookup(lines, {.Asked = asked, .Threads = parts, .Tuning = tuning});
            // Every one of these collations has tables that tell leading primaries.
            EXPECT_LT(lookup.IndexedCount(), static_cast<std::size_t>(lines.Count()));
            std::vector<TLineIndex> first(asked.size(), -2);
            lookup.FirstMatches(asked, {}, first);
            for (std::size_t q = 0; q < asked.size(); ++q)
                EXPECT_EQ(first[q], lines.IndexOf(asked[q])) << asked[q];
            // Lines not announced are answered by the list's scan, one by
            // one and in a block among announced ones.
            for (const std::string_view line : others)
                EXPECT_EQ(FirstMatch(lookup, line), lines.IndexOf(line)) << line;
            std::vector<std::string_view> mixed;
            for (std::size_t k = 0; k < others.size(); ++k) {
                mixed.push_back(others[k]);
                mixed.push_back(asked[k % asked.size()]);
            }
            std::vector<TLineIndex> firstMixed(mixed.size(), -2);
            lookup.FirstMatches(mixed, {}, firstMixed);
            for (std::size_t q = 0; q < mixed.size(); ++q)
                EXPECT_EQ(firstMixed[q], lines.IndexOf(mixed[q])) << mixed[q];
            for (TLineIndex i = 0; i < lines.Count(); i += 7)
                ASSERT_EQ(FirstMatch(lookup, lines.Get(i)), lines.IndexOf(lines.Get(i))) << lines.Get(i);
        }
        // A line asked for whose leading weights the table cannot tell
        // keeps every line in the index.
        std::vector<std::string_view> withUnknown = asked;
        withUnknown.push_back("\xc3\xa9t\xc3\xa9");
        const TLineLookup complete(lines, {.Asked = withUnknown, .Threads = 1});
        EXPECT_EQ(complete.IndexedCount(), static_cast<std::size_t>(lines.Count()));
        for (const std::string_view line : withUnknown)
            EXPECT_EQ(FirstMatch(complete, line), lines.IndexOf(line)) << line;
    }
}

// The leading primaries that HashLines gathers while it hashes the lines
// asked for are what the index would gather from them itself: it leaves out
// the same lines and gives the same answers, and where it could not tell
// them it keeps every line.
TEST(LineIndex, TakesTheLeadingPrimariesThatHashLinesGathered)
{
    // Beginnings that each stand in one gathering block, and more of them
    // than the index searches, spread over several blocks.
    auto numbered = [](std::size_t lines, std::size_t linesEach) {
        std::vector<std::string> found;
        for (std::size_t i = 0; i < lines; ++i)
            found.push_back(std::to_string(100000 + i / linesEach) + " line " + std::to_string(i));
        return found;
    };
    struct TCase {
        const char* Name;
        std::vector<std::string> Asked;
        bool Told;
    };
    const std::vector<TCase> cases{
        {"identifier lines", {"msgid \"Close\"", "MSGID \"close\"", "msgid \"ch\"", "m", "msgid \"Open\""}, true},
        {"a line the tables cannot tell", {"msgid \"a\"", "\xc3\xa9t\xc3\xa9"}, false},
        {"a few beginnings in several blocks", numbered(3000, 15), true},
        {"too many beginnings in several blocks", numbered(3000, 10), false},
    };
    for (const char* locale : {"root", "cs"}) {
        const auto collator = TLineCollator::Create(locale);
        TEngineTuning tuning;
        tuning.LinesPerThread = 64;
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(locale) + ": " + c.Name);
            TLineList lines(collator);
            for (std::size_t i = 0; i < 4000; ++i) {
                lines.Append("#: src/unit" + std::to_string(i) + ".cpp");
                if (i % 3 == 0)
                    lines.Append(c.Asked[i % c.Asked.size()]);
            }
            lines.Append("MSGID \"OPEN\"");
            const std::vector<std::string_view> asked(c.Asked.begin(), c.Asked.end());
            TAskedPrefixes prefixes;
            const auto hashes = HashLines(*collator, asked, 0, tuning, nullptr, &prefixes);
            EXPECT_EQ(prefixes.Told, c.Told);
            EXPECT_EQ(hashes, HashLines(*collator, asked, 0, tuning));
            const TLineLookup own(lines, {.Asked = asked, .AskedHashes = hashes, .Threads = 4, .Tuning = tuning});
            const TLineLookup given(
                lines,
                {.Asked = asked, .AskedHashes = hashes, .AskedPrefixes = &prefixes, .Threads = 4, .Tuning = tuning});
            EXPECT_EQ(given.IndexedCount(), own.IndexedCount());
            EXPECT_EQ(given.IndexedCount() < static_cast<std::size_t>(lines.Count()), c.Told);
            std::vector<TLineIndex> first(asked.size(), -2);
            given.FirstMatches(asked, hashes, first);
            for (std::size_t q = 0; q < asked.size(); ++q)
                ASSERT_EQ(first[q], lines.IndexOf(asked[q])) << asked[q];
            EXPECT_EQ(FirstMatch(given, "msgid \"OPEN\""), lines.IndexOf("msgid \"OPEN\""));
        }
    }
}

// An index given the hashes of the lines asked for takes them over for the
// list's lines that are byte for byte the same, following the asked lines
// where they stand in the list's order, finding its way back after lines
// left out, added, moved or doubled, and hashing lines it cannot find:
// the answers are the plain scan's, prepared or not, in parts or not.
TEST(LineIndex, HashesTakenOverFromTheLinesAskedForGiveThePlainScansAnswers)
{
    std::mt19937 random(5);
    std::vector<std::string> identifiers;
    for (int i = 0; i < 4000; ++i)
        identifiers.push_back("msgid \"entry " + std::to_string(i) + (i % 5 ? "" : " Close") + "\"");
    // The translation: the identifiers in order with entries between them,
    // some left out, some in turned case (Same, but other bytes), some
    // doubled, some added, and a stretch moved to the end.
    std::vector<std::string> translation;
    for (std::size_t i = 0; i < identifiers.size(); ++i) {
        if (i >= 1500 && i < 1800)
            continue;
        const unsigned roll = random() % 40;
        if (roll == 0)
            continue;
        translation.push_back(roll == 1 ? "MSGID \"ENTRY " + std::to_string(i) + "\"" : identifiers[i]);
        if (roll == 2)
            translation.push_back(identifiers[i]);
        if (roll == 3)
            translation.push_back("msgid \"added " + std::to_string(i) + "\"");
        translation.push_back("msgstr \"Eintrag " + std::to_string(i) + "\"");
        translation.push_back("");
    }
    for (std::size_t i = 1500; i < 1800; ++i)
        translation.push_back(identifiers[i]);
    // Asked: the identifiers, a few twice and a few absent from the list;
    // with a line whose leading weights the table cannot tell, every line
    // is indexed.
    std::vector<std::string> asked = identifiers;
    asked.insert(asked.begin() + 100, {identifiers[3000], "msgid \"absent\"", "msgstr \"Eintrag 12\""});
    std::vector<std::string> withUnknown = asked;
    withUnknown.push_back("\xc3\xa9t\xc3\xa9");

    for (const char* locale : {"root", "cs", "tr", "th"}) {
        const auto collator = TLineCollator::Create(locale);
        TLineList list(collator);
        for (const auto& line : translation)
            list.Append(line);
        // The plain scan's answer for any line: the first line of the list
        // with its sort key.
        std::map<std::string, TLineIndex> firstByKey;
        std::string key;
        for (TLineIndex i = 0; i < list.Count(); ++i) {
            collator->SortKey(list.Get(i), key);
            firstByKey.try_emplace(key, i);
        }
        auto plainScan = [&](std::string_view line) {
            collator->SortKey(line, key);
            const auto found = firstByKey.find(key);
            return found == firstByKey.end() ? TLineIndex(-1) : found->second;
        };
        for (const std::string_view line : {"msgid \"entry 10 Close\"", "MSGID \"ENTRY 10 CLOSE\"", "msgid \"absent\""})
            ASSERT_EQ(plainScan(line), list.IndexOf(line)) << line;
        TEngineTuning tuning;
        tuning.LinesPerThread = 256;
        for (const auto* lines : {&asked, &withUnknown}) {
            const std::vector<std::string_view> views(lines->begin(), lines->end());
            const auto hashes = HashLines(*collator, views, 0, tuning);
            for (unsigned parts : {1u, 8u}) {
                SCOPED_TRACE(std::string(locale) + ", " + std::to_string(parts) + " parts, "
                             + std::to_string(lines->size()) + " asked");
                const TLineLookup lookup(list,
                                         {.Asked = views, .AskedHashes = hashes, .Threads = parts, .Tuning = tuning});
                std::vector<TLineIndex> first(views.size(), -2);
                lookup.FirstMatches(views, hashes, first);
                for (std::size_t q = 0; q < views.size(); ++q)
                    ASSERT_EQ(first[q], plainScan(views[q])) << views[q];
                for (TLineIndex i = 0; i < list.Count(); i += 37)
                    ASSERT_EQ(FirstMatch(lookup, list.Get(i)), plainScan(list.Get(i))) << list.Get(i);
            }
        }
    }
    const TLineList list(TLineCollator::Create("root"));
    const std::vector<std::string_view> one = {"a"};
    const std::vector<std::uint64_t> two(2);
    EXPECT_THROW(TLineLookup(list, {.Asked = one, .AskedHashes = two, .Threads = 1}), std::invalid_argument);
}

namespace {

std::string failingLine;

void failOnLine(std::string_view line)
{
    if (line == failingLine)
        throw std::runtime_error("cannot look up " + failingLine);
}

} // namespace

TEST(LineIndex, AnErrorForALineLeavesTheLinesBeforeItAnswered)
{
    const auto collator = TLineCollator::Create("root");
    TLineList list(collator);
    for (const char* line : {"msgid \"a\"", "msgid \"b\"", "msgid \"c\""})
        list.Append(line);
    failingLine = "msgid \"fails\"";
    TTestSeams seams;
    seams.BeforeLookUp = failOnLine;
    const TLineLookup lookup(list, {.Seams = &seams});
    // At the start, inside and at the edges of the batches the lookup hashes
    // together.
    for (std::size_t at : {0u, 5u, 15u, 16u, 17u, 39u}) {
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < 40; ++i)
            lines.push_back(i == at ? failingLine : std::string(i % 2 ? "MSGID \"B\"" : "msgid \"x\""));
        const std::vector<std::string_view> views(lines.begin(), lines.end());
        const auto hashes = HashLines(*collator, views);
        for (bool hashed : {false, true}) {
            std::vector<TLineIndex> first(views.size(), -2);
            const auto given = hashed ? std::span<const std::uint64_t>(hashes) : std::span<const std::uint64_t>();
            EXPECT_THROW(lookup.FirstMatches(views, given, first), std::runtime_error);
            for (std::size_t i = 0; i < views.size(); ++i)
                ASSERT_EQ(first[i], i < at ? (i % 2 ? 1 : -1) : -2)
                    << (hashed ? "hashed, " : "") << "failing at " << at << ", line " << i;
        }
    }
}

// Identifier lines chosen so that their hashes under the C locale's
// collation agree in their top bits: they all fall into the index's first
// region, more of them than it has room for.
TEST(LineIndex, ATranslationCrowdingOneRegionIsCheckedToTheEnd)
{
    const auto collator = TLineCollator::Create("C");
    std::string translation;
    std::vector<std::string> crowded;
    for (std::size_t i = 0; crowded.size() < 4200; ++i) {
        std::string line = "msgid \"" + std::to_string(i) + "\"";
        if (collator->LineHash(line) >> 60 == 0) {
            translation += line + "\nmsgstr \"%d\"\n";
            crowded.push_back(std::move(line));
        }
    }
    std::string original;
    for (std::size_t i = 0; i < crowded.size(); i += 3)
        original += crowded[i] + "\n";
    original += "msgid \"not there\"\n";
    const TTempDir dir;
    const std::string originalName = dir.Write("default.po", original);
    const std::string translatedName = dir.Write("de.po", translation);

    std::vector<std::string> expected = {"Loading original...", "Loading translation...", "Checking translation...",
                                         ""};
    for (std::size_t i = 0; i < crowded.size(); i += 3)
        expected.push_back("Parameters different for: " + crowded[i]);
    expected.push_back("No translation found for: msgid \"not there\"");
    const std::size_t issues = expected.size() - 4;
    expected.insert(expected.end(), {"", "Finished.", "Found " + std::to_string(issues) + " issue(s)"});
    TLinesReport report;
    CheckCatalogues(originalName, translatedName, pcmPrintf, report, {collator, nullptr});
    EXPECT_EQ(report.Lines, expected);

    // The same with every line of one hash, on small regions.
    TTestSeams oneHashSeams;
    oneHashSeams.IndexHashMask = 0;
    TCheckOptions options{collator, nullptr};
    options.Tuning.LinesPerThread = 256;
    options.Seams = &oneHashSeams;
    TLinesReport oneHash;
    CheckCatalogues(originalName, translatedName, pcmPrintf, oneHash, options);
    EXPECT_EQ(oneHash.Lines, expected);
}
