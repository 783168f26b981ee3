/*
 * Runs whole catalogue checks on small files in a temporary directory and compares the report's
 * lines and the issue count with what is expected. The fixture's Check writes two texts and passes
 * their paths to CheckFiles, which returns the report's lines and leaves the result in FResult, so
 * FResult belongs to the latest call. Walked builds the lines expected of a run that got past
 * loading. Beside the fixture, two tests of identifier lines are held to the same answers, a
 * report that throws shows what an error leaves behind, and moved values are counted as
 * HoldUntilExit takes them.
 */
#include "CheckRun.h"
#include "HoldUntilExit.h"
#include "IdentifierLines.h"
#include "LineCollator.h"
#include "ParameterCheck.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TLines = std::vector<std::string>;

// What a run reports once both catalogues are loaded. The empty line at the end parts these lines
// from the problems.
const TLines loaded = {"Loading original...", "Loading translation...", "Checking translation...", ""};

class CheckRun : public ::testing::Test
{
protected:
    // Runs a check of two catalogues given as their text.
    TLines Check(const std::string& original, const std::string& translation, int mode = pcmNumbered)
    {
        return CheckFiles(FDir.Write("default.po", original), FDir.Write("de.po", translation), mode);
    }

    TLines CheckFiles(const std::string& original, const std::string& translation, int mode = pcmNumbered)
    {
        TLinesReport report;
        // The expected reports have no such line, so they match only if the run empties the report
        // it is given before it writes.
        report.Append("left from the last run");
        FResult = CheckCatalogues(original, translation, mode, report, {TLineCollator::Create("C"), nullptr});
        return report.Lines;
    }

    // Without problems the empty line that ends the loading part is followed directly by the one
    // before the summary, so such a report has two empty lines in a row.
    static TLines Walked(const TLines& problems, const std::string& summary)
    {
        TLines lines = loaded;
        lines.insert(lines.end(), problems.begin(), problems.end());
        lines.insert(lines.end(), {"", "Finished.", summary});
        return lines;
    }

    TTempDir FDir;
    TCheckResult FResult;
};

} // namespace

TEST_F(CheckRun, NothingToCheck)
{
    // None of the three originals holds an identifier to look up: no lines, the bare header, or a
    // comment. Each still gets the full report and counts as loaded.
    for (const char* original : {"", "msgid \"\"\nmsgstr \"\"\n\"Language: de\\n\"\n", "# only comments\n\n"}) {
        EXPECT_EQ(Check(original, "msgid \"\"\nmsgstr \"\"\n"), Walked({}, "Check found no problems")) << original;
        EXPECT_TRUE(FResult.Loaded);
        EXPECT_EQ(FResult.IssueCount, 0);
    }
}

TEST_F(CheckRun, LoadFailuresEndTheRun)
{
    const std::string good = FDir.Write("good.po", "msgid \"a\"\nmsgstr \"b\"\n");
    const std::string missing = (FDir.Path() / "missing.po").string();
    const std::string startsWithContinuation = FDir.Write("broken.po", "\"Language: de\\n\"\nmsgid \"a\"\n");
    // A failed original does not stop the run at once: the translation is still tried, so two bad
    // names give two complaints. After that the report ends, without the line about checking or a
    // summary. A directory and a leading continuation line count as failures like a missing file.
    const struct {
        std::string Original;
        std::string Translation;
        TLines Report;
    } cases[] = {
        {"", "", {"Loading original...", "Unable to load: ", "Loading translation...", "Unable to load: "}},
        {missing, good, {"Loading original...", "Unable to load: " + missing, "Loading translation..."}},
        {good, missing, {"Loading original...", "Loading translation...", "Unable to load: " + missing}},
        {good,
         startsWithContinuation,
         {"Loading original...", "Loading translation...", "Unable to load: " + startsWithContinuation}},
        {FDir.Path().string(),
         good,
         {"Loading original...", "Unable to load: " + FDir.Path().string(), "Loading translation..."}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckFiles(c.Original, c.Translation), c.Report) << c.Original << " / " << c.Translation;
        EXPECT_FALSE(FResult.Loaded);
    }
}

TEST_F(CheckRun, ReportsMissingEntriesAndParameterDifferences)
{
    const std::string original = R"(msgid ""
msgstr ""
"Language: en\n"

#: a.c:1
msgid "Open %s"
msgstr ""

msgid "Copied %1 of %2"
msgstr ""

msgid "Missing"
msgstr ""

msgid ""
"Two "
"lines %d"
msgstr ""

msgid "Quit"
msgstr ""
)";
    // OPEN still matches Open, since letter case is ignored, but %d stands where %s is wanted. %1
    // and %2 have changed places, Missing is absent, and the translation of the joined "Two lines
    // %d" has lost its parameter.
    const std::string translation = R"(msgid ""
msgstr ""
"Language: de\n"

msgid "OPEN %s"
msgstr "%d öffnen"

msgid "Copied %1 of %2"
msgstr "%2 von %1 kopiert"

msgid "Two lines %d"
msgstr ""
"Zwei Zeilen"

msgid "Quit"
msgstr "Beenden"
)";
    // In numbered mode %1 and %2 may change places, so the copied entry agrees and three problems
    // remain. They come in the order of the original's lines, whatever their kind.
    EXPECT_EQ(Check(original, translation, pcmNumbered),
              Walked({R"(Parameters different for: msgid "Open %s")", R"(No translation found for: msgid "Missing")",
                      R"(Parameters different for: msgid "Two lines %d")"},
                     "Found 3 issue(s)"));
    EXPECT_EQ(FResult.IssueCount, 3);
    // In printf mode the same swap is a difference, which adds a fourth problem at the entry's
    // place in the original.
    EXPECT_EQ(
        Check(original, translation, pcmPrintf),
        Walked({R"(Parameters different for: msgid "Open %s")", R"(Parameters different for: msgid "Copied %1 of %2")",
                R"(No translation found for: msgid "Missing")", R"(Parameters different for: msgid "Two lines %d")"},
               "Found 4 issue(s)"));
    EXPECT_EQ(Check(original, translation, pcmNone),
              Walked({R"(No translation found for: msgid "Missing")"}, "Found 1 issue(s)"));
}

TEST_F(CheckRun, WhichLinesAreExaminedAndHowTheyAreCut)
{
    // Each identifier line of the original is compared with the line after its first match,
    // whatever that line is. So msgid_plural "%s files" after msgid "%d file" is a difference, and
    // an empty line, a bare msgstr or the end of the file gives a text without parameters: wrong
    // for "%d", right for "x". Capitals make no identifier line in the original, yet such a line
    // can be matched in the translation.
    const struct {
        const char* Name;
        std::string Original;
        std::string Translation;
        TLines Problems;
    } cases[] = {
        {"keyword in capitals is not examined", "MSGID \"%d\"\nMSGID \"\"\n", "", {}},
        {"header with a blank after it is looked up",
         "msgid \"\" \n",
         "msgid \"x\"\n",
         {"No translation found for: msgid \"\" "}},
        {"the same identifier twice counts twice",
         "msgid \"A\"\nmsgid \"A\"\n",
         "",
         {"No translation found for: msgid \"A\"", "No translation found for: msgid \"A\""}},
        {"the first match of a duplicate is used",
         "msgid \"%d\"\n",
         "msgid \"%d\"\nmsgstr \"%s\"\nmsgid \"%d\"\nmsgstr \"%d\"\n",
         {"Parameters different for: msgid \"%d\""}},
        {"a short line after the match gives an empty text",
         "msgid \"%d\"\nmsgid \"x\"\n",
         "msgid \"%d\"\n\nmsgid \"x\"\nmsgstr\n",
         {"Parameters different for: msgid \"%d\""}},
        {"the plural source line is taken as the translation",
         "msgid \"%d file\"\n",
         "msgid \"%d file\"\nmsgid_plural \"%s files\"\n",
         {"Parameters different for: msgid \"%d file\""}},
        {"obsolete entries are examined whole",
         "#~ msgid \"%d gone\"\n#~ msgid \"%d kept\"\n",
         "#~ msgid \"%d kept\"\n#~ msgstr \"%d behalten\"\n",
         {"No translation found for: #~ msgid \"%d gone\""}},
        {"obsolete entries are cut by position",
         "#~ msgid \"%d x\"\n",
         "#~ msgid \"%d x\"\n#~ msgstr \"%s\"\n",
         {"Parameters different for: #~ msgid \"%d x\""}},
        {"any translated line can match", "msgid \"x\"\n", "# MSGID \"X\"\nMSGID \"X\"\nmsgstr \"y\"\n", {}},
        {"msgid_plural is not an identifier line", "msgid_plural \"%d\"\n", "", {}},
        {"percent signs stand unchanged",
         "msgid \"100%s %n %d%%\"\n",
         "",
         {"No translation found for: msgid \"100%s %n %d%%\""}},
        {"a match on the last line has an empty translation",
         "msgid \"%d\"\nmsgid \"B\"\n",
         "msgid \"%d\"",
         {"Parameters different for: msgid \"%d\"", "No translation found for: msgid \"B\""}},
        {"an untranslated match on the last line agrees", "msgid \"x\"\n", "msgid \"x\"", {}},
    };
    for (const auto& c : cases) {
        const std::string summary = c.Problems.empty() ? "Check found no problems"
                                                       : "Found " + std::to_string(c.Problems.size()) + " issue(s)";
        EXPECT_EQ(Check(c.Original, c.Translation), Walked(c.Problems, summary)) << c.Name;
    }
}

// Both tests of identifier lines agree, on the keyword at every place of
// lines as long as a few of the fast test's blocks, next to other quotes,
// cut short or broken by one byte, and on the bare header line.
TEST(IdentifierLines, BothTestsAgree)
{
    std::vector<std::pair<std::string, bool>> cases = {
        {"", false},
        {"msgid \"\"", false},
        {"msgid \"\" ", true},
        {"msgid \"", true},
        {"msgid", false},
        {"\"msgid \"", true},
        {"#~ msgid \"x\"", true},
        {"msgid_plural \"x\"", false},
        {"MSGID \"x\"", false},
    };
    // Beside the table, lines whose answer is that of the plain rule: the
    // keyword anywhere, the bare header line excepted.
    auto rule = [](const std::string& line) { return line != "msgid \"\"" && line.find("msgid \"") != line.npos; };
    // The keyword is seven bytes long. Begun at 9 or 25 it ends exactly at byte 16 or 32; begun at
    // 10 or 26 its last byte crosses that border. Both sides of each border are tried.
    for (const std::size_t at : {0, 1, 5, 6, 9, 10, 15, 16, 17, 25, 26, 31, 32, 33, 40}) {
        for (const std::size_t after : {0, 1, 8, 20}) {
            // The odd length 1 gives a quote, the others a run of y. The quote matters: after
            // "msgid " it completes the keyword, and after a whole keyword at the start of the
            // line it makes the bare header.
            const std::string tail(after, after % 2 ? '"' : 'y');
            for (const std::string& filler : {std::string(at, '"'), std::string(at, 'x')})
                for (const char* middle : {"msgid \"", "msgid_\"", "msgi \"", "msgid ", "sgid \""}) {
                    // Only the first middle holds the whole keyword. Since the tail can complete
                    // another, the answer is computed from the finished line and not taken from
                    // the middle.
                    const std::string line = filler + middle + tail;
                    cases.emplace_back(line, rule(line));
                }
        }
    }
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(IdentifierLines::IsPlain(line), expected) << line;
        EXPECT_EQ(IdentifierLines::IsBlocks(line), expected) << line;
    }
}

namespace {

// A report that refuses its n-th line.
class TFullReport : public TLinesReport
{
public:
    explicit TFullReport(std::size_t capacity) : FCapacity(capacity) {}
    void Append(std::string_view line) override
    {
        // The refusal comes before the line is stored, so Lines keeps just the lines accepted
        // earlier.
        if (Lines.size() == FCapacity)
            throw std::runtime_error("The report is full");
        TLinesReport::Append(line);
    }

private:
    std::size_t FCapacity;
};

} // namespace

TEST_F(CheckRun, AnErrorOutsideLoadingEndsTheRunAndKeepsTheLines)
{
    const std::string original = FDir.Write("default.po", "msgid \"a\"\nmsgid \"b\"\nmsgid \"c\"\n");
    const std::string translation = FDir.Write("de.po", "");
    // Room for the four lines before the problems and for one problem. Identifier a fills it, and
    // b, missing as well, makes Append throw in the middle of the walk.
    TFullReport report(5);
    EXPECT_THROW(CheckCatalogues(original, translation, pcmNumbered, report), std::runtime_error);
    EXPECT_EQ(report.Lines,
              (TLines{"Loading original...", "Loading translation...", "Checking translation...", "",
                      "No translation found for: msgid \"a\""}));
}

TEST_F(CheckRun, MeasuringChangesNothingAndSkipsPhasesThatDidNotRun)
{
    const std::string original = FDir.Write("a.po", "msgid \"a\"\nmsgid \"b\"\n");
    const std::string translation = FDir.Write("b.po", "msgid \"a\"\nmsgstr \"b\"\n");
    TLinesReport plain;
    CheckCatalogues(original, translation, pcmNumbered, plain, {TLineCollator::Create("C"), nullptr});
    TCheckPhases phases;
    TLinesReport measured;
    const TCheckResult result = CheckCatalogues(original, translation, pcmNumbered, measured,
                                                {TLineCollator::Create("C"), &phases});
    EXPECT_EQ(measured.Lines, plain.Lines);
    EXPECT_EQ(result.IssueCount, 1);
    EXPECT_GT(phases.Load.count(), 0);
    EXPECT_GT(phases.Walk.count(), 0);

    // A run that ends at loading builds no index and walks nothing.
    TCheckPhases failed;
    TLinesReport report;
    CheckCatalogues((FDir.Path() / "missing.po").string(), translation, pcmNumbered, report, {nullptr, &failed});
    // A phase that did not run leaves its time at zero, even though the translation itself could
    // be loaded.
    EXPECT_EQ(failed.Index.count(), 0);
    EXPECT_EQ(failed.Walk.count(), 0);
}

TEST(HoldUntilExit, KeepsWhatItIsGivenAndLeavesTheMovedFromAlone)
{
    // A count of the destructions of the values and of what they were
    // moved from, each noted by whether it held anything.
    struct TCounted {
        int* Full;
        int* Empty;
        bool Holds = true;
        TCounted(int* full, int* empty) : Full(full), Empty(empty) {}
        // The source of a move is marked as holding nothing, so its destructor adds to Empty while
        // that of the new owner adds to Full.
        TCounted(TCounted&& other) noexcept : Full(other.Full), Empty(other.Empty) { other.Holds = false; }
        ~TCounted() { ++*(Holds ? Full : Empty); }
    };
    int full = 0;
    int empty = 0;
    {
        TCounted value(&full, &empty);
        // Just one emptied object may be counted afterwards. A further move through a temporary
        // would leave a second one and bring empty to 2.
        HoldUntilExit(std::move(value));
    }
    EXPECT_EQ(full, 0);  // the kept one lives on
    EXPECT_EQ(empty, 1); // what it was moved from went at the end of its scope
}
