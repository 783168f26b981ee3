// The line comparison: under which locale lines are the same, and the
// collator's tables held against the plain ICU collator they shortcut, line
// by line and through whole check runs.

#include "CheckRun.h"
#include "IcuLineCollator.h"
#include "LineCollator.h"
#include "LineCollatorTables.h"
#include "ParameterCheck.h"
#include "TestFiles.h"
#include "TrickyLines.h"

#include <gtest/gtest.h>

#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <sys/mman.h>

namespace {

// A collator of the locale with tables of the facts given, or with none.
std::shared_ptr<const TLineCollator> collatorWith(const std::string& locale, std::optional<TTableFacts> facts)
{
    auto icu = std::make_unique<const TIcuLineCollator>(locale);
    auto tables = facts ? TCollationTables::Make(*icu, *facts) : nullptr;
    return std::make_shared<const TLineCollator>(std::move(icu), std::move(tables));
}

// The first count non-zero primary weights of the line's collation elements
// (all of them when it has fewer), as ICU gives them.
std::vector<std::uint32_t> icuLeadingPrimaries(const TIcuLineCollator& icu, const std::string& line, std::size_t count)
{
    std::u16string text;
    TIcuLineCollator::DecodeLine(line, text);
    UErrorCode status = U_ZERO_ERROR;
    UCollationElements* elements = ucol_openElements(icu.Collator(), text.data(), static_cast<int32_t>(text.size()),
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

} // namespace

TEST(LineCollator, ComparesUnderTheChosenLocale)
{
    const struct {
        std::string Locale;
        std::string A;
        std::string B;
        bool Same;
    } cases[] = {
        {"C", "Finished", "FINISHED", true},
        {"C", "i", "I", true},
        {"C", "e", "\xc3\xa9", false},                // accents count
        {"C", "a b", "ab", false},                    // blanks count
        {"C", "file1", "file2", false},               // digits count
        {"C", "\xff", "\xfe", false},                 // undecodable bytes stay apart
        {"C", "\xc3\xa9", "\xe9", false},             // UTF-8 é against a Latin-1 byte
        {"C", "a\xc3", "a\xc3", true},                // equal bytes are the same line
        {"C", "\xed\xa0\x80", "\xed\xa0\x81", false}, // encoded surrogates are undecodable
        {"POSIX", "abc", "ABC", true},
        {"C.UTF-8", "abc", "ABC", true},
        {"en_US",
         "Stra\xc3\x9f"
         "e",
         "STRA\xc3\x9f"
         "E",
         true},
        {"tr", "i", "I", false},
        {"tr", "\xc4\xb1", "I", true}, // dotless i
        {"tr", "\xc4\xb0", "i", true}, // dotted capital I
        {"tr_TR.UTF-8", "i", "I", false},
        {"th_TH.UTF-8", "Close", "Close ", false}, // blanks count in every collation
        {"th", "a-b", "ab", false},                // and so does punctuation
        {"th", "Close", "CLOSE", true},
        {"en_US_POSIX", "File", "FILE", true}, // a POSIX variant is the C locale
        {"en_US_POSIX.UTF-8", "abc", "ABC", true},
        {"de_DE_POSIX@euro", "abc", "ABC", true},
        {"en_US_posix", "abc", "ABC", true},
        {std::string(400, 'x'), "File", "FILE", true}, // ICU cannot open the name: root
        {"xx_" + std::string(200, 'Y'), "e", "\xc3\xa9", false},
    };
    for (const auto& c : cases) {
        const auto collator = TLineCollator::Create(c.Locale);
        EXPECT_EQ(collator->Same(c.A, c.B), c.Same) << c.Locale << ": " << c.A << " / " << c.B;
        std::string keyA, keyB;
        collator->SortKey(c.A, keyA);
        collator->SortKey(c.B, keyB);
        EXPECT_EQ(keyA == keyB, c.Same) << c.Locale << " keys: " << c.A << " / " << c.B;
    }
    for (const std::string& root : {std::string("C"), std::string("en_US_POSIX.UTF-8"), std::string(400, 'x')})
        EXPECT_EQ(TLineCollator::Create(root)->Locale(), "root") << root;
}

namespace {

// Sets the locale variables for one test and restores them afterwards.
class TLocaleEnvironment
{
public:
    TLocaleEnvironment(const char* all, const char* collate, const char* lang)
    {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            FSaved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        set("LC_ALL", all);
        set("LC_COLLATE", collate);
        set("LANG", lang);
    }
    ~TLocaleEnvironment()
    {
        for (std::size_t i = 0; i < 3; ++i)
            set(names[i], FSaved[i] ? FSaved[i]->c_str() : nullptr);
    }
    TLocaleEnvironment(const TLocaleEnvironment&) = delete;
    TLocaleEnvironment& operator=(const TLocaleEnvironment&) = delete;

private:
    static void set(const char* name, const char* value)
    {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    static constexpr const char* names[3] = {"LC_ALL", "LC_COLLATE", "LANG"};
    std::vector<std::optional<std::string>> FSaved;
};

} // namespace

TEST(LineCollator, TakesTheLocaleFromTheEnvironment)
{
    const struct {
        const char* All;
        const char* Collate;
        const char* Lang;
        const char* Locale;
    } cases[] = {
        {"de_DE.UTF-8@euro", "tr_TR", "fr_FR", "de_DE"},
        {"", "tr_TR.UTF-8", "fr_FR", "tr_TR"},
        {nullptr, nullptr, "sr_RS@latin", "sr_RS"},
        {nullptr, nullptr, "C", "C"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        TLocaleEnvironment environment(c.All, c.Collate, c.Lang);
        EXPECT_EQ(TLineCollator::LocaleFromEnvironment(), c.Locale);
    }
}

// The tables against the plain ICU collator, with the facts written at
// build time and with the facts derived from ICU: the same equal pairs, the
// same hashes for every line, and equal lines with equal hashes.
TEST(LineCollator, TheTablesAgreeWithPlainIcuOnEveryPairOfLines)
{
    const auto lines = TestLines();
    for (const char* locale : TestLocales) {
        SCOPED_TRACE(locale);
        const TIcuLineCollator plain(locale);
        TIcuLineCollator::THasher plainHasher(plain);
        std::vector<std::uint64_t> plainHashes;
        for (const auto& line : lines)
            plainHashes.push_back(plainHasher.Hash(line));
        for (const auto facts : {TTableFacts::BuiltIn, TTableFacts::Derived}) {
            SCOPED_TRACE(facts == TTableFacts::BuiltIn ? "built-in facts" : "derived facts");
            auto icu = std::make_unique<const TIcuLineCollator>(locale);
            auto tables = TCollationTables::Make(*icu, facts);
            ASSERT_TRUE(tables);
            EXPECT_TRUE(tables->HasAsciiComparison());
            EXPECT_EQ(tables->UsesBuiltInFacts(), facts == TTableFacts::BuiltIn);
            const TLineCollator collator(std::move(icu), std::move(tables));

            TLineCollator::THasher hasher(collator); // one hasher for all: its reused state must not leak
            for (std::size_t i = 0; i < lines.size(); ++i) {
                ASSERT_EQ(hasher.Hash(lines[i]), plainHashes[i]) << lines[i];
                ASSERT_EQ(collator.LineHash(lines[i]), plainHashes[i]) << lines[i];
            }
            int equalPairs = 0;
            for (std::size_t i = 0; i < lines.size(); ++i)
                for (std::size_t j = i; j < lines.size(); ++j) {
                    const bool equal = plain.Same(lines[i], lines[j]);
                    equalPairs += equal;
                    ASSERT_EQ(collator.Same(lines[i], lines[j]), equal) << lines[i] << " / " << lines[j];
                    ASSERT_EQ(collator.Same(lines[j], lines[i]), equal) << lines[j] << " / " << lines[i];
                    if (equal) {
                        ASSERT_EQ(plainHashes[i], plainHashes[j]) << lines[i] << " / " << lines[j];
                    }
                }
            EXPECT_GT(equalPairs, static_cast<int>(lines.size())); // equal pairs beyond identity
        }
        // Hashes that collided for most unequal lines would make the index
        // no faster than a scan.
        std::vector<std::uint64_t> distinct = plainHashes;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        EXPECT_GT(distinct.size(), lines.size() / 2);
    }
}

// The tables' hashes are plain ICU's, taken four ASCII characters at a time
// or one by one, with a contraction or prefix string starting at every place
// of a group of four and next to one, and the leading primary weights the
// index leaves lines out by are ICU's.
TEST(LineCollator, TheTablesHashesAndLeadingWeightsAreIcus)
{
    std::vector<std::string> lines = TestLines();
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
    for (const char* locale : TestLocales) {
        SCOPED_TRACE(locale);
        const TIcuLineCollator plain(locale);
        TIcuLineCollator::THasher reference(plain);
        for (const auto facts : {TTableFacts::BuiltIn, TTableFacts::Derived}) {
            const auto collator = collatorWith(locale, facts);
            TLineCollator::THasher hasher(*collator);
            std::vector<std::pair<std::vector<std::uint32_t>, std::uint64_t>> leading;
            for (const auto& line : lines) {
                ASSERT_EQ(hasher.Hash(line), reference.Hash(line)) << line;
                std::uint64_t folded = 0;
                if (collator->LeadingPrimaries(line, 6, folded))
                    leading.emplace_back(icuLeadingPrimaries(plain, line, 6), folded);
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

// A collator without tables compares every line through ICU; a check run
// with it writes the same report, in every mode.
TEST(LineCollator, WithoutTablesTheReportIsUnchanged)
{
    // The tricky lines as identifiers, found in a translation that holds
    // some of them in turned case and some not at all, with parameters
    // that differ only by letter case, by punctuation or not at all.
    const auto lines = TestLines();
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
        const auto plain = collatorWith(locale, std::nullopt);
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

TEST(LineCollator, RefusesALineTooLongToCompare)
{
    // Address space for the line, never touched, so it costs no memory.
    const std::size_t length = TLineCollator::MaxLineLength + 1;
    void* bytes = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(bytes, MAP_FAILED);
    const std::string_view line(static_cast<const char*>(bytes), length);
    const auto collator = TLineCollator::Create("C");
    std::string key;
    EXPECT_THROW(collator->Same(line, "x"), std::length_error);
    EXPECT_THROW(collator->SortKey(line, key), std::length_error);
    ::munmap(bytes, length);
}
