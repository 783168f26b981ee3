// Findings of a check, where they point, and the formats that write them.

#include "CheckRun.h"
#include "Findings.h"
#include "LineCollator.h"
#include "ParameterCheck.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

using TLines = std::vector<std::string>;

// Keeps what the run hands to a writer.
class TKeptRun : public TFindingWriter
{
public:
    // Copies what it is handed, so that a test can look at the run, or render it in several
    // formats, after CheckTranslations has returned.
    void Begin(const TCatalogueLoad& original, std::size_t translations) override
    {
        Original = original;
        Expected = translations;
    }
    void Translation(const TTranslationCheck& check) override { Checks.push_back(check); }
    void End() override { Ended = true; }

    TCatalogueLoad Original;
    std::size_t Expected = 0;
    std::vector<TTranslationCheck> Checks;
    bool Ended = false;
};

const TCheckOptions rootOptions{TLineCollator::Create("C"), nullptr};

// Renders checks in a format.
std::string render(TOutputFormat format, const TCatalogueLoad& original, const std::vector<TTranslationCheck>& checks)
{
    // Replays a run in the order a writer is driven: Begin with the number of translations, each
    // check, then End. The number shapes the output: the text format writes headings for several
    // checks and none for a single one.
    std::ostringstream out;
    const auto writer = MakeFindingWriter(format, out);
    writer->Begin(original, checks.size());
    for (const auto& check : checks)
        writer->Translation(check);
    writer->End();
    return out.str();
}

std::string render(TOutputFormat format, const TKeptRun& run)
{
    return render(format, run.Original, run.Checks);
}

TLines linesOf(const std::string& text)
{
    TLines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Replaces every "O" and "T" that stands before a colon, first or after a
// blank, with the two files.
std::string withFiles(const std::string& pattern, const std::string& original, const std::string& translated)
{
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A letter counts only at the start or after a blank, and only before a colon, so letters
        // inside words stay. The colon is kept: "O:1: warning: T: x" becomes the original's path,
        // ":1: warning: ", the translation's path and ": x".
        if ((pattern[i] == 'O' || pattern[i] == 'T') && i + 1 < pattern.size() && pattern[i + 1] == ':'
            && (i == 0 || pattern[i - 1] == ' '))
            out += pattern[i] == 'O' ? original : translated;
        else
            out += pattern[i];
    }
    return out;
}

// Findings kept apart from the check, as the entry check keeps its own:
// each given in one object, reworded for the next.
class TListSource : public TFindingSource
{
public:
    explicit TListSource(std::vector<TFinding> findings) : FFindings(std::move(findings))
    {
        // Counts from the member, as the parameter has been moved from. FCounts is already zero
        // here through its initialiser.
        for (const TFinding& finding : FFindings)
            ++FCounts[finding.Kind];
    }

    // The counts are those of the whole list and do not depend on the kinds Visit is asked for.
    const std::array<std::size_t, findingKindCount>& KindCounts() const noexcept override { return FCounts; }

    void Visit(TKindSet kinds, const std::function<void(const TFinding&)>& visit) const override
    {
        // A single object is overwritten for each visit. A caller that keeps a reference instead
        // of a copy would find the last finding's text in all it kept, and the comparisons with
        // held findings would fail.
        TFinding given;
        for (const TFinding& finding : FFindings)
            if (kinds & KindBit(finding.Kind)) {
                given = finding;
                visit(given);
            }
    }

private:
    std::vector<TFinding> FFindings;
    std::array<std::size_t, findingKindCount> FCounts{};
};

} // namespace

// Each problem points at its line: a missing identifier at the original's
// identifier line, with the translation named; differing parameters at the
// translation line after the match, in the translation.
TEST(Findings, PointAtTheirLines)
{
    const struct {
        const char* Name;
        std::string Original;
        std::string Translation;
        TLines Gnu; // O and T stand for the two files
    } cases[] = {
        {"lf lines",
         "msgid \"a\"\n\nmsgid \"b %d\"\nmsgid \"c\"\n",
         "msgid \"b %d\"\nmsgstr \"%s\"\n",
         {"O:1: warning: T: No translation found for: msgid \"a\"",
          "T:2: error: Parameters different for: msgid \"b %d\"",
          "O:4: warning: T: No translation found for: msgid \"c\""}},
        {"a multi-line identifier points at its keyword line",
         "# x\nmsgid \"\"\n\"one \"\n\"two\"\nmsgstr \"\"\n\nmsgid \"\"\n\"%d \"\n\"files\"\n",
         "msgid \"%d files\"\n#, c-format\nmsgstr \"\"\n\"%s\"\n",
         {"O:2: warning: T: No translation found for: msgid \"one two\"",
          "T:2: error: Parameters different for: msgid \"%d files\""}},
        {"a multi-line translation line points at its first line",
         "msgid \"%d\"\n",
         "msgid \"\"\n\"%d\"\nmsgstr \"\"\n\"%s\"\n\"x\"\n",
         {"T:3: error: Parameters different for: msgid \"%d\""}},
        {"cr lf lines",
         "msgid \"\"\r\nmsgstr \"\"\r\n\"A: b\\n\"\r\n\r\nmsgid \"a\"\r\nmsgid \"%d\"\r\n",
         "msgid \"\"\r\nmsgstr \"\"\r\n\"A: b\\n\"\r\n\"C: d\\n\"\r\n\r\nmsgid \"%d\"\r\nmsgstr \"%s\"\r\n",
         {"O:5: warning: T: No translation found for: msgid \"a\"",
          "T:7: error: Parameters different for: msgid \"%d\""}},
        {"cr-only lines",
         "msgid \"a\"\rmsgstr \"\"\r\rmsgid \"%d\"\r",
         "msgid \"%d\"\r\"\"\rmsgstr \"%s\"\r",
         {"O:1: warning: T: No translation found for: msgid \"a\"",
          "T:3: error: Parameters different for: msgid \"%d\""}},
        {"lf cr and cr cr lf count an empty line",
         "\n\rmsgid \"a\"\r\r\nmsgid \"b\"",
         "",
         {"O:3: warning: T: No translation found for: msgid \"a\"",
          "O:5: warning: T: No translation found for: msgid \"b\""}},
        {"a match on the last line points at the line after it",
         "msgid \"%d\"\n",
         "x\nmsgid \"%d\"",
         {"T:3: error: Parameters different for: msgid \"%d\""}},
        {"the same with a final line end",
         "msgid \"%d\"\n",
         "msgid \"%d\"\n",
         {"T:2: error: Parameters different for: msgid \"%d\""}},
        {"a joined last line",
         "msgid \"%d\"\n",
         "msgid \"\"\n\"%d\"\n\"\"\n",
         {"T:4: error: Parameters different for: msgid \"%d\""}},
        {"the header is skipped, a header with a blank after it is not",
         "msgid \"\"\nmsgstr \"\"\nmsgid \"\" \n",
         "msgid \"\"\nmsgstr \"\"\n",
         {"O:3: warning: T: No translation found for: msgid \"\" "}},
    };
    for (const auto& c : cases) {
        // The paths change with every directory, so the expected lines name the files by O and T
        // and get the real paths just before the comparison.
        TTempDir dir;
        const std::string original = dir.Write("default.po", c.Original);
        const std::string translated = dir.Write("de.po", c.Translation);
        TKeptRun run;
        CheckTranslations(original, {translated}, pcmPrintf, run, rootOptions);
        TLines expected;
        for (const auto& line : c.Gnu)
            expected.push_back(withFiles(line, original, translated));
        EXPECT_EQ(linesOf(render(TOutputFormat::Gnu, run)), expected) << c.Name;
    }
}

TEST(Findings, SeveralTranslationsComeInTheOrderGivenEachAsAlone)
{
    TTempDir dir;
    const std::string original = dir.Write("default.po", "msgid \"a\"\nmsgid \"b %d\"\n");
    std::vector<std::string> translations;
    // More than there are cores, so that threads take several each.
    for (int i = 0; i < 40; ++i) {
        const std::string text = "msgid \"a\"\nmsgstr \"x\"\nmsgid \"b %d\"\nmsgstr \""s + (i % 3 == 1 ? "%s" : "%d")
            + "\"\n";
        // Being missing goes before the text: 3, 10, 17 and so on have no file. Of the rest, 1, 4,
        // 7 and every third after them have %s against the original's %d. Number 10 fits both
        // patterns and is missing.
        translations.push_back(i % 7 == 3 ? (dir.Path() / "missing.po").string()
                                          : dir.Write("t" + std::to_string(i) + ".po", text));
    }
    // Leaving the last translations, the original and the findings to the
    // process's exit (as polyvet-check does) changes nothing of the checks.
    for (const bool leaveToExit : {false, true}) {
        // Declared outside the block below, so the kept checks are read after the options that
        // made them are gone.
        TKeptRun run;
        {
            TCheckOptions sideBySide = rootOptions;
            sideBySide.Tuning.OneThreadBelowBytes = 0; // small as they are, on the engine's threads
            sideBySide.LeaveToExit = leaveToExit;
            CheckTranslations(original, translations, pcmPrintf, run, sideBySide);
        }
        ASSERT_TRUE(run.Ended);
        EXPECT_TRUE(run.Original.Loaded);
        EXPECT_EQ(run.Expected, translations.size());
        ASSERT_EQ(run.Checks.size(), translations.size());
        for (std::size_t i = 0; i < translations.size(); ++i) {
            // Each translation is checked again by itself, with the plain options, and that result
            // is the standard for the one from the large run.
            TKeptRun alone;
            CheckTranslations(original, {translations[i]}, pcmPrintf, alone, rootOptions);
            const auto& check = run.Checks[i];
            EXPECT_EQ(check.Catalogue.File, translations[i]);
            EXPECT_EQ(check.Catalogue.Loaded, alone.Checks[0].Catalogue.Loaded);
            EXPECT_EQ(check.IssueCount, alone.Checks[0].IssueCount) << i;
            // A single check is rendered on each side, so neither text carries a heading and the
            // two can be equal.
            EXPECT_EQ(render(TOutputFormat::Text, alone), render(TOutputFormat::Text, run.Original, {check}))
                << i << " " << leaveToExit;
            // Asks the two patterns in the same order as above: 10 gives 2 for the missing file, 1
            // gives 1 for its difference, and 0 gives 0.
            EXPECT_EQ(CheckStatus(run.Original, check), i % 7 == 3 ? 2 : i % 3 == 1 ? 1 : 0) << i;
        }
    }
}

TEST(Findings, LoadFailuresCarryTheirReason)
{
    TTempDir dir;
    const std::string good = dir.Write("good.po", "msgid \"a\"\nmsgstr \"b\"\n");
    const std::string missing = (dir.Path() / "missing.po").string();
    const std::string continuation = dir.Write("broken.po", "\"x\"\nmsgid \"a\"\n");
    // The reasons are the system's own error texts, except the one about the continuation line,
    // where the file opens but cannot be taken. An empty name is simply not found.
    const struct {
        std::string Original;
        std::string Translated;
        std::string OriginalReason; // empty: loaded
        std::string TranslatedReason;
    } cases[] = {
        {good, missing, "", "No such file or directory"},
        {missing, good, "No such file or directory", ""},
        {good, dir.Path().string(), "", "Is a directory"},
        {good, continuation, "", "the first line is a continuation line"},
        {"", "", "No such file or directory", "No such file or directory"},
    };
    for (const auto& c : cases) {
        TKeptRun run;
        CheckTranslations(c.Original, {c.Translated}, pcmNumbered, run, rootOptions);
        ASSERT_EQ(run.Checks.size(), 1u);
        const auto& check = run.Checks[0];
        // Each catalogue answers for itself: the good one of a pair counts as loaded and has no
        // reason, though the check as a whole does not take place.
        EXPECT_EQ(run.Original.Loaded, c.OriginalReason.empty()) << c.Original;
        EXPECT_EQ(run.Original.Reason, c.OriginalReason) << c.Original;
        EXPECT_EQ(check.Catalogue.Loaded, c.TranslatedReason.empty()) << c.Translated;
        EXPECT_EQ(check.Catalogue.Reason, c.TranslatedReason) << c.Translated;
        EXPECT_FALSE(check.Checked);
        EXPECT_TRUE(check.Findings.empty());
        EXPECT_EQ(CheckStatus(run.Original, check), 2);
        // Every format says nothing more of it than the report's line; the
        // reason is the caller's to show.
        EXPECT_EQ(render(TOutputFormat::Gnu, run), "");
    }
}

TEST(Findings, TheTextFormatHeadsEachOfSeveralReports)
{
    TKeptRun run;
    // These records are filled by hand, so the texts depend on the writer alone and no catalogue
    // is read. The values go by position: a member added in the middle of a struct would shift
    // them.
    run.Original = {"o.po", true, {}};
    TTranslationCheck clean{{"a.po", true, {}, false}, true, {}, 0, {}, {}, {}, {}, allFindingKinds};
    TTranslationCheck missing{{"b.po", true, {}, false},
                              true,
                              {{fkMissing, "o.po", 3, "msgid \"x\"", {}, false}},
                              1,
                              {},
                              {},
                              {},
                              {},
                              allFindingKinds};
    const std::string cleanReport = "Loading original...\nLoading translation...\nChecking "
                                    "translation...\n\n\nFinished.\nCheck found no problems\n";
    const std::string missingReport = "Loading original...\nLoading translation...\nChecking translation...\n\n"
                                      "No translation found for: msgid \"x\"\n\nFinished.\nFound 1 issue(s)\n";
    run.Checks = {clean};
    EXPECT_EQ(render(TOutputFormat::Text, run), cleanReport);
    // With two reports each gets its heading, and an empty line parts the second from the one
    // before.
    run.Checks = {clean, missing};
    EXPECT_EQ(render(TOutputFormat::Text, run), "==> a.po <==\n" + cleanReport + "\n==> b.po <==\n" + missingReport);
    // An error that ended the walk: the lines written before it, no summary.
    missing.Error = std::make_exception_ptr(std::runtime_error("gone"));
    // The check is copied into the list, so this has to follow the setting of Error. Its finding
    // is still written, but the empty line, Finished and the count are left out.
    run.Checks = {missing};
    EXPECT_EQ(render(TOutputFormat::Text, run),
              "Loading original...\nLoading translation...\nChecking translation...\n\n"
              "No translation found for: msgid \"x\"\n");
    // The finding alone would give 1; the error outweighs it.
    EXPECT_EQ(CheckStatus(run.Original, missing), 2);
}

TEST(Findings, JsonIsValidForAnyBytesAndKeepsThemExactly)
{
    // Catalogue text and file names that are no UTF-8, control characters,
    // quotes and backslashes, an overlong form, a surrogate, and valid UTF-8.
    const std::string hostile =
        "msgid \"\xff\xfe\x80 \x01\x1f\\\" \\\\ \xc0\xaf \xed\xa0\x80 caf\xc3\xa9 \xf0\x9f\x98\x80\"";
    TTempDir dir;
    const std::string original = dir.Write("default.po", hostile + "\nmsgid \"%d\"\n");
    // The byte e9 before a full stop is no UTF-8, so this file name needs its base64 twin in the
    // document.
    const std::string translated = dir.Write("d\xe9.po", "msgid \"%d\"\nmsgstr \"%s\"\n");
    // A path below a plain file cannot be opened, and for another reason than a missing file. Its
    // two-byte letter is well-formed UTF-8, so no twin is expected for this name.
    const std::string missing = dir.Write("caf\xc3\xa9.po", "") + "/nothing";
    TKeptRun run;
    CheckTranslations(original, {translated, missing}, pcmPrintf, run, rootOptions);
    const std::string text = render(TOutputFormat::Json, run);

    nlohmann::json document;
    // The library's parser throws on broken syntax and on ill-formed UTF-8, so passing it shows
    // that no such byte of the hostile text was written raw.
    ASSERT_NO_THROW(document = nlohmann::json::parse(text)) << text;
    // The exact bytes of a text field: its base64 twin when there is one.
    auto bytesOf = [](const nlohmann::json& object, const std::string& key) {
        if (!object.contains(key + "_base64"))
            return object.at(key).get<std::string>();
        static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        unsigned bits = 0;
        int count = 0;
        for (const char c : object.at(key + "_base64").get<std::string>()) {
            if (c == '=')
                break;
            // Each digit adds six bits, and a byte is given out once eight are there. For "/w=="
            // the digits 63 and 48 give 4080 in 12 bits; shifted right by the 4 left over, that is
            // 255, the byte ff. The loop then ends at the first equals sign.
            bits = bits << 6 | static_cast<unsigned>(digits.find(c));
            if ((count += 6) >= 8) {
                count -= 8;
                out += static_cast<char>(bits >> count & 0xFF);
            }
        }
        return out;
    };
    EXPECT_EQ(bytesOf(document.at("original"), "file"), original);
    // The document's status is that of the worse translation: the first gives 1 for its findings,
    // the second 2 because it did not load.
    EXPECT_EQ(document.at("status"), 2);
    const auto& translations = document.at("translations");
    ASSERT_EQ(translations.size(), 2u);

    const auto& first = translations.at(0);
    EXPECT_EQ(bytesOf(first, "file"), translated);
    EXPECT_TRUE(first.contains("file_base64"));
    EXPECT_EQ(first.at("loaded"), true);
    EXPECT_EQ(first.at("checked"), true);
    EXPECT_EQ(first.at("issues"), 2);
    EXPECT_EQ(first.at("status"), 1);
    const auto& findings = first.at("findings");
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings.at(0).at("kind"), "missing");
    EXPECT_EQ(bytesOf(findings.at(0), "file"), original);
    EXPECT_EQ(findings.at(0).at("line"), 1);
    EXPECT_EQ(bytesOf(findings.at(0), "text"), hostile);
    EXPECT_EQ(findings.at(1).at("kind"), "parameters-different");
    EXPECT_EQ(bytesOf(findings.at(1), "file"), translated);
    EXPECT_EQ(findings.at(1).at("line"), 2);
    EXPECT_EQ(findings.at(1).at("text"), "msgid \"%d\"");
    // Text that is UTF-8 gets no twin, so the presence of one tells a reader that the plain field
    // is not exact.
    EXPECT_FALSE(findings.at(1).contains("text_base64"));

    const auto& second = translations.at(1);
    EXPECT_EQ(second.at("file"), missing);
    EXPECT_FALSE(second.contains("file_base64"));
    EXPECT_EQ(second.at("loaded"), false);
    EXPECT_EQ(second.at("reason"), "Not a directory");
    EXPECT_EQ(second.at("checked"), false);
    EXPECT_EQ(second.at("findings").size(), 0u);
    EXPECT_EQ(second.at("status"), 2);
}

TEST(Findings, Utf8AndBase64)
{
    // The lengths of f, fo and foo cover the three kinds of padding. For fo the bytes 66 and 6f
    // make the groups 25, 38 and 60, the last filled up with two zero bits: Zm8 and one equals
    // sign. Also, f4 8f bf bf is U+10FFFF, the highest code point, and f4 90 80 80 would be the
    // one after it.
    const struct {
        std::string Bytes;
        bool Utf8;
        std::string Base64;
    } cases[] = {
        {"", true, ""},
        {"f", true, "Zg=="},
        {"fo", true, "Zm8="},
        {"foo", true, "Zm9v"},
        {"caf\xc3\xa9", true, "Y2Fmw6k="},
        {"\xe2\x82\xac \xf4\x8f\xbf\xbf", true, "4oKsIPSPv78="},
        {"\xff", false, "/w=="},
        {"\xc3", false, "ww=="},                 // cut short
        {"\xc0\xaf", false, "wK8="},             // overlong
        {"\xe0\x80\xaf", false, "4ICv"},         // overlong
        {"\xed\xa0\x80", false, "7aCA"},         // a surrogate
        {"\xf4\x90\x80\x80", false, "9JCAgA=="}, // above U+10FFFF
        {"\xe2\x28\xa1", false, "4iih"},         // a bad continuation byte
        {"\0"s, true, "AA=="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsUtf8(c.Bytes), c.Utf8) << c.Base64;
        EXPECT_EQ(Base64(c.Bytes), c.Base64);
    }
}

// A gnu line's file name: nothing in it ends the line, and the escape reads
// back to the name's bytes.
TEST(Findings, GnuFileNamesEscapeWhatWouldBreakTheLine)
{
    // A backslash is doubled, so a name that really holds a backslash and an n is told apart from
    // one with a line feed. Control characters without a short form, and 7f, become \x and two
    // digits. Blanks, colons, commas, percent signs and bytes from 80 up stand as they are, UTF-8
    // or not.
    const struct {
        std::string Name;
        std::string Written;
    } cases[] = {
        {"po/de.po", "po/de.po"},
        {"a b:c,d%e.po", "a b:c,d%e.po"},
        {"two\nlines.po", "two\\nlines.po"},
        {"cr\r.po", "cr\\r.po"},
        {"tab\t.po", "tab\\t.po"},
        {"back\\slash\\n.po", "back\\\\slash\\\\n.po"},
        {"\x01\x1f\x7f.po", "\\x01\\x1f\\x7f.po"},
        {"nul\0.po"s, "nul\\x00.po"},
        {"caf\xc3\xa9 \xff.po", "caf\xc3\xa9 \xff.po"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GnuFileName(c.Name), c.Written) << c.Written;
}

// Only findings of the severity --fail-on names, or a share below
// --fail-under, fail; trouble stays trouble.
TEST(Findings, TheStatusRuleWeighsSeveritiesAndTheTranslatedShare)
{
    const TCatalogueLoad original{"o.po", true, {}, false};
    // Builds a loaded and finished check with one finding for each kind given, and sets IssueCount
    // to agree with the list.
    auto check = [](std::vector<TFindingKind> kinds, std::optional<TTranslationCheck::TStatistics> statistics) {
        TTranslationCheck result{{"t.po", true, {}, false}, true, {}, 0, {}, {}, statistics, {}, allFindingKinds};
        for (const auto kind : kinds)
            result.Findings.push_back({kind, "t.po", 1, "msgid \"x\"", {}, false});
        result.IssueCount = static_cast<std::int32_t>(kinds.size());
        return result;
    };
    TTranslationCheck::TStatistics half;
    half.Translated = 1;
    half.Original = 2;
    // An empty rule fails on a warning already. With TSeverity::Error, missing, fuzzy and unused
    // suppression no longer count, while newlines does. The share, here 1 of 2, fails only below
    // the limit: it passes at 50.0 and not at 50.5. Without statistics even a limit of 100 does
    // not fail.
    const struct {
        const char* Name;
        TTranslationCheck Check;
        TStatusRule Rule;
        int Status;
    } cases[] = {
        {"clean", check({}, {}), {}, 0},
        {"a warning", check({fkMissing}, {}), {}, 1},
        {"a warning, failing on errors",
         check({fkMissing, fkFuzzy, fkUnusedSuppression}, {}),
         {TSeverity::Error, {}},
         0},
        {"an error, failing on errors", check({fkMissing, fkNewlines}, {}), {TSeverity::Error, {}}, 1},
        {"half translated, 50 % wanted", check({}, half), {TSeverity::Error, 50.0}, 0},
        {"half translated, 50.5 % wanted", check({}, half), {TSeverity::Error, 50.5}, 1},
        {"no statistics, no share to hold", check({}, {}), {TSeverity::Error, 100.0}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckStatus(original, c.Check, c.Rule), c.Status) << c.Name;
    // A rule that overlooks warnings does not overlook a catalogue that did not load or, further
    // down, a check that broke off: both stay 2.
    TTranslationCheck unloaded = check({}, {});
    unloaded.Catalogue.Loaded = false;
    unloaded.Checked = false;
    EXPECT_EQ(CheckStatus(original, unloaded, {TSeverity::Error, {}}), 2);
    TTranslationCheck ended = check({fkMissing}, {});
    ended.Error = std::make_exception_ptr(std::runtime_error("gone"));
    EXPECT_EQ(CheckStatus(original, ended, {TSeverity::Error, {}}), 2);
    // Each kind's name has to read back to the same kind, so no two kinds can share a name.
    for (unsigned k = 0; k < findingKindCount; ++k) {
        TFindingKind kind = fkMissing;
        EXPECT_TRUE(FindingKindByName(FindingKindName(TFindingKind(k)), kind));
        EXPECT_EQ(kind, TFindingKind(k));
    }
}

// A check whose findings come in part from a source writes, counts and
// fails as one that holds them all, in every format and whatever kinds are
// kept; HoldFindings leaves it the same.
TEST(Findings, FindingsOfASourceWriteAsHeldOnesDo)
{
    const TCatalogueLoad original{"o.po", true, {}, false};
    // The two missing findings stand apart, second and last, so a division of the list can leave
    // one held and the other in the source. The last text has a quote and a backslash, which the
    // formats may have to escape.
    const std::vector<TFinding> all = {
        {fkMalformed, "t.po", 2, "a fault", "a fault", false},
        {fkMissing, "o.po", 3, "msgid \"a\"", "No translation found for: msgid \"a\"", true},
        {fkNewlines, "t.po", 7, "msgid \"b\"", "msgstr[1] and its identifier ...: msgid \"b\"", false},
        {fkFuzzy, "t.po", 9, "msgid \"c\"", "Fuzzy translation, not used at run time, for: msgid \"c\"", false},
        {fkMissing, "o.po", 12, "msgid \"d\\\"\"", "No translation found for: msgid \"d\\\"\"", true},
    };
    // The first findings go into the check and the rest into the source, in the list's order.
    // IssueCount covers both parts and starts at 5 however they are divided.
    auto checkOf = [&](std::size_t held) {
        TTranslationCheck check{{"t.po", true, {}, false}, true, {}, 0, {}, {}, {}, {}, allFindingKinds};
        check.Findings.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(held));
        check.Source = std::make_shared<TListSource>(
            std::vector<TFinding>(all.begin() + static_cast<std::ptrdiff_t>(held), all.end()));
        check.IssueCount = static_cast<std::int32_t>(all.size());
        return check;
    };
    const TKindSet selections[] = {allFindingKinds, KindBit(fkMissing) | KindBit(fkMalformed), KindBit(fkFuzzy),
                                   KindBit(fkNewlines) | KindBit(fkFuzzy), 0};
    const TOutputFormat formats[] = {TOutputFormat::Text, TOutputFormat::Gnu, TOutputFormat::Json,
                                     TOutputFormat::Github, TOutputFormat::Sarif};
    for (const TKindSet kinds : selections) {
        TTranslationCheck whole = checkOf(all.size());
        KeepKinds(whole, kinds);
        // With 0 held everything comes from the source. With 2 held, the selection of missing and
        // malformed keeps three findings, two from the check and one from the source, so counts
        // have to be added over both.
        for (const std::size_t held : {std::size_t(0), std::size_t(2)}) {
            TTranslationCheck mixed = checkOf(held);
            KeepKinds(mixed, kinds);
            const std::string name = "kinds " + std::to_string(kinds) + ", " + std::to_string(held) + " held";
            EXPECT_EQ(FindingCount(mixed), whole.Findings.size()) << name;
            EXPECT_EQ(FindingKinds(mixed), FindingKinds(whole)) << name;
            EXPECT_EQ(mixed.IssueCount, whole.IssueCount) << name;
            EXPECT_EQ(CheckStatus(original, mixed, {TSeverity::Error, {}}),
                      CheckStatus(original, whole, {TSeverity::Error, {}}))
                << name;
            for (const TOutputFormat format : formats)
                EXPECT_EQ(render(format, original, {mixed}), render(format, original, {whole}))
                    << name << ", format " << int(format);
            // Comes after the comparisons above, which need the source still in place; from here
            // on the check holds all its findings itself.
            HoldFindings(mixed);
            EXPECT_FALSE(mixed.Source) << name;
            EXPECT_EQ(render(TOutputFormat::Json, original, {mixed}), render(TOutputFormat::Json, original, {whole}))
                << name;
        }
    }
}

// A JSON string written by hand is what the JSON library's dump writes,
// byte for byte, for well-formed and ill-formed text alike: escapes,
// control characters, every kind of broken sequence, and bytes at random.
TEST(Findings, JsonStringsAreWrittenAsTheLibraryDumpsThem)
{
    // The text with the zero byte is given its length, 11, because it would otherwise end after
    // "zero ".
    std::vector<std::string> texts = {
        "",
        "plain text",
        "quote \" backslash \\ slash /",
        "\b\f\n\r\t\x01\x1f\x7f end",
        std::string("zero \0 byte", 11),
        "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80",                        // two, three and four bytes
        "\x80 \xBF \xC0\xAF \xC1\xBF \xF5\x80 \xFF",                   // no sequence begins there
        "\xE2\x82 cut \xF0\x9F\x98",                                   // begun and cut short
        "\xE0\x80\x80 \xED\xA0\x80 \xF0\x80\x80\x80 \xF4\x90\x80\x80", // overlong, surrogate, beyond U+10FFFF
        "ends cut \xE2\x82",
        "ends with a lead \xF0",
    };
    // A fixed seed gives the same 300 texts on every run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    for (int t = 0; t < 300; ++t) {
        std::string bytes;
        for (int i = 0; i < 24; ++i) {
            // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The top byte is
            // taken because the low bits of such a generator repeat after short periods.
            seed = seed * 1664525u + 1013904223u;
            // A pick below 96 becomes a continuation byte, 80 to bf; one below 160 becomes a byte
            // from c0 up; the others stand as they are. A pick of 100, hex 64, masked with 37
            // gives 24 and so e4, the lead of a three-byte sequence.
            const unsigned pick = seed >> 24;
            // Mostly bytes of sequences, so that many are nearly whole.
            bytes += static_cast<char>(pick < 96 ? 0x80 + (pick & 0x3F) : pick < 160 ? 0xC0 + (pick & 0x37) : pick);
        }
        texts.push_back(bytes);
    }
    for (const std::string& text : texts) {
        std::string written;
        const bool utf8 = AppendJsonString(written, text);
        // The replace handler puts U+FFFD in place of ill-formed bytes. To be equal, the string
        // written by hand must cut broken sequences at the same places and use as many
        // replacements.
        EXPECT_EQ(written, nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
            << testing::PrintToString(text);
        EXPECT_EQ(utf8, IsUtf8(text)) << testing::PrintToString(text);
    }
}
