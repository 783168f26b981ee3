// polyvet-check as a project's gate: what fails and how loudly, what is
// reported, suppressions in the catalogue, statistics, a catalogue checked
// on its own or read from standard input, and options as GNU tools take
// them.

#include "CliFixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

using CliGate = TCliFolderTest;

const std::string header = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                           "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n";

} // namespace

// Each kind with a fixture that gives findings of that kind alone: its
// severity in JSON and in the gnu line, and the exit status under each
// --fail-on, which leaves the report and its count as they are.
TEST_F(CliGate, EachKindHasItsSeverityAndFailOnWeighsIt)
{
    // Original and Translation are appended to the header, and Options holds the switch a kind
    // needs before it is checked at all, as accelerators and header do. An entry must give
    // findings of its own kind and no other, since the loop rejects a second kind. Error is the
    // expected severity: true for error, false for warning.
    const struct {
        std::string Kind;
        std::vector<std::string> Options;
        std::string Original;
        std::string Translation;
        bool Error;
    } cases[] = {
        {"missing", {}, "msgid \"a\"\nmsgstr \"\"\n", "", false},
        {"parameters-different", {}, "msgid \"a %1\"\nmsgstr \"\"\n", "msgid \"a %1\"\nmsgstr \"b %2\"\n", true},
        {"untranslated", {}, "msgid \"a\"\nmsgstr \"\"\n", "msgid \"a\"\nmsgstr \"\"\n", false},
        {"fuzzy", {}, "msgid \"a\"\nmsgstr \"\"\n", "#, fuzzy\nmsgid \"a\"\nmsgstr \"b\"\n", false},
        {"plural-forms",
         {},
         "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n",
         "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"x\"\nmsgstr[1] \"y\"\nmsgstr[2] \"z\"\n",
         true},
        {"malformed", {}, "msgid \"a\"\nmsgstr \"\"\n", "msgid \"a\"\nmsgstr \"b\"\n\nbogus\n", true},
        {"newlines", {}, "msgid \"a\\n\"\nmsgstr \"\"\n", "msgid \"a\\n\"\nmsgstr \"b\"\n", true},
        {"format-not-simple",
         {},
         "#, qt-format\nmsgid \"%1 of %2\"\nmsgstr \"\"\n",
         "#, qt-format\nmsgid \"%1 of %2\"\nmsgstr \"%L1 von %2\"\n",
         true},
        {"accelerators",
         {"--check-accelerators"},
         "msgid \"&Open\"\nmsgstr \"\"\n",
         "msgid \"&Open\"\nmsgstr \"Offnen\"\n",
         false},
        {"header", {"--check-header"}, "msgid \"a\"\nmsgstr \"\"\n", "msgid \"a\"\nmsgstr \"b\"\n", false},
        {"unused-suppression",
         {},
         "msgid \"a\"\nmsgstr \"\"\n",
         "# polyvet: ignore fuzzy\nmsgid \"a\"\nmsgstr \"b\"\n",
         false},
    };
    // Both files are written again under the same names on each pass, so every run of a case has
    // to finish before the next case begins.
    for (const auto& c : cases) {
        const std::string original = Write("o.pot", header + c.Original);
        const std::string translation = Write("t.po", header + c.Translation);
        std::vector<std::string> args = {"--entries"};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        args.insert(args.end(), {original, translation});
        // Puts the extra options before the shared ones and the two files, and takes its list by
        // value so that args stays unchanged for the next call.
        auto with = [&](std::vector<std::string> more) {
            more.insert(more.end(), args.begin(), args.end());
            return Run(more);
        };
        const TCliRun json = with({"--format=json"});
        const nlohmann::json document = Json(json);
        const auto kinds = Kinds(document);
        // Without this check a case that gives no finding would pass, because the loop over the
        // findings would have nothing to compare.
        ASSERT_FALSE(kinds.empty()) << c.Kind << json.Out;
        for (const auto& finding : document["translations"][0]["findings"]) {
            EXPECT_EQ(finding["kind"], c.Kind) << json.Out;
            EXPECT_EQ(finding["severity"], c.Error ? "error" : "warning") << c.Kind;
        }
        // The gnu output must contain the expected severity and must not contain the other one, so
        // a stray finding of the opposite severity fails the case as well.
        const std::string severity = c.Error ? ": error: " : ": warning: ";
        const TCliRun gnu = with({"--format=gnu"});
        EXPECT_NE(gnu.Out.find(severity), std::string::npos) << c.Kind << gnu.Out;
        EXPECT_EQ(gnu.Out.find(c.Error ? ": warning: " : ": error: "), std::string::npos) << c.Kind << gnu.Out;

        // The report without --fail-on is the yardstick: both thresholds must print the same text,
        // count included, even where the exit status turns from 1 to 0.
        const TCliRun text = with({});
        for (const char* failOn : {"warning", "error"}) {
            // Under "warning" any finding fails the run; under "error" only a kind of error
            // severity does. So fuzzy gives 1 and then 0, while newlines gives 1 both times.
            const bool fails = std::string(failOn) == "warning" || c.Error;
            EXPECT_EQ(with({"--fail-on="s + failOn}).Status, fails ? 1 : 0) << c.Kind << " " << failOn;
            EXPECT_EQ(with({"--fail-on="s + failOn}).Out, text.Out) << c.Kind;
            // The JSON states the status twice, for the document and for the translation. Both
            // must follow the threshold, while the findings stay equal to those of the run without
            // it.
            const TCliRun failJson = with({"--format=json", "--fail-on="s + failOn});
            const nlohmann::json failDocument = Json(failJson);
            EXPECT_EQ(failDocument["status"], fails ? 1 : 0) << c.Kind;
            EXPECT_EQ(failDocument["translations"][0]["status"], fails ? 1 : 0) << c.Kind;
            EXPECT_EQ(failDocument["translations"][0]["findings"], document["translations"][0]["findings"]);
        }
        // This run had no --fail-on, so a warning alone is enough for status 1 by default.
        EXPECT_EQ(json.Status, 1) << c.Kind;
    }

    // The line check's two kinds, and a catalogue that does not load, which
    // stays trouble whatever --fail-on says.
    const std::string original = Write("lines.po", "msgid \"a %d\"\nmsgid \"b\"\n");
    const std::string differs = Write("differs.po", "msgid \"a %d\"\nmsgstr \"%s\"\nmsgid \"b\"\nmsgstr \"c\"\n");
    const std::string lacks = Write("lacks.po", "msgid \"a %d\"\nmsgstr \"%d\"\n");
    // Only the path is made and nothing is written there, so loading must fail.
    const std::string gone = (FDir / "gone.po").string();
    const struct {
        std::string Translation;
        std::string Gnu;
        int WarningStatus;
        int ErrorStatus;
    } lineCases[] = {
        {differs, differs + ":2: error: Parameters different for: msgid \"a %d\"\n", 1, 1},
        {lacks, original + ":2: warning: " + lacks + ": No translation found for: msgid \"b\"\n", 1, 0},
        {gone, "", 2, 2},
    };
    for (const auto& c : lineCases) {
        EXPECT_EQ(Run({"--format=gnu", "--mode=printf", original, c.Translation}).Out, c.Gnu);
        EXPECT_EQ(Run({"--fail-on=warning", "--mode=printf", original, c.Translation}).Status, c.WarningStatus);
        EXPECT_EQ(Run({"--fail-on=error", "--mode=printf", original, c.Translation}).Status, c.ErrorStatus);
        // Compares only whether the status is 2. The entry check may judge these files differently
        // from the line check, but it must agree on which of them is trouble.
        EXPECT_EQ(Run({"--fail-on=error", "--entries", original, c.Translation}).Status == 2, c.ErrorStatus == 2);
    }
    // Several translations: the highest status of theirs.
    EXPECT_EQ(Run({"--fail-on=error", "--mode=printf", original, lacks, differs}).Status, 1);
    // Two translations with a warning each still give 0 under "error": the statuses are combined
    // by their maximum and the warnings do not add up. The run before it, with one translation
    // that has an error, gives 1.
    EXPECT_EQ(Run({"--fail-on=error", "--mode=printf", original, lacks, lacks}).Status, 0);
}

// Runs one pair of catalogues under several filters and compares the kinds left in the JSON, the
// issue count, the exit status and the closing line of the text report. The line check and the
// messages for unknown names follow.
TEST_F(CliGate, SelectAndIgnoreChooseTheKindsReported)
{
    // The four entries give one finding each against the translation below: "gone" is absent, "a
    // %1" has another parameter, "b" is empty and "c" is fuzzy.
    const std::string original = Write("o.pot",
                                       header
                                           + "msgid \"gone\"\nmsgstr \"\"\n\nmsgid \"a %1\"\nmsgstr \"\"\n\n"
                                             "msgid \"b\"\nmsgstr \"\"\n\nmsgid \"c\"\nmsgstr \"\"\n");
    const std::string translation =
        Write("t.po",
              header
                  + "msgid \"a %1\"\nmsgstr \"x %2\"\n\nmsgid \"b\"\nmsgstr \"\"\n\n#, fuzzy\nmsgid "
                    "\"c\"\nmsgstr \"z\"\n");
    // Kinds is in the order of the report, not of the option: --select=fuzzy,missing still gives
    // missing first. Repeated --select options add up, and --ignore takes away from what was
    // selected. Selecting header yields nothing here, because --check-header is not given and
    // selecting a kind does not switch its check on.
    const struct {
        std::vector<std::string> Options;
        std::vector<std::string> Kinds;
    } cases[] = {
        {{}, {"missing", "parameters-different", "untranslated", "fuzzy"}},
        {{"--select=missing"}, {"missing"}},
        {{"--select=fuzzy,missing"}, {"missing", "fuzzy"}},
        {{"--select=fuzzy", "--select=untranslated"}, {"untranslated", "fuzzy"}},
        {{"--ignore=missing,untranslated"}, {"parameters-different", "fuzzy"}},
        {{"--select=missing,fuzzy", "--ignore=fuzzy"}, {"missing"}},
        {{"--select=header"}, {}},
    };
    for (const auto& c : cases) {
        // --format=json has to stay the second argument: the text run further down removes it by
        // position, and would otherwise drop another option.
        std::vector<std::string> args = {"--entries", "--format=json"};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        args.insert(args.end(), {original, translation});
        const TCliRun run = Run(args);
        const nlohmann::json document = Json(run);
        EXPECT_EQ(Kinds(document), c.Kinds) << ::testing::PrintToString(c.Options);
        EXPECT_EQ(document["translations"][0]["issues"], c.Kinds.size());
        // A filtered finding does not count towards the status either, so a run whose findings are
        // all filtered out ends with 0.
        EXPECT_EQ(run.Status, c.Kinds.empty() ? 0 : 1);
        // The text report counts what it shows.
        args.erase(args.begin() + 1);
        const TCliRun text = Run(args);
        EXPECT_TRUE(text.Out.ends_with(c.Kinds.empty() ? "Check found no problems\n"
                                                       : "Found " + std::to_string(c.Kinds.size()) + " issue(s)\n"))
            << text.Out;
    }
    // The line check takes them too.
    const std::string lines = Write("lines.po", "msgid \"a %d\"\nmsgid \"b\"\n");
    // Has a wrong parameter for the first entry and lacks "b", so the line check finds one error
    // and one warning, and each of the two filters below must leave exactly the other's finding.
    const std::string differs = Write("differs.po", "msgid \"a %d\"\nmsgstr \"%s\"\n");
    EXPECT_EQ(Run({"--select=missing", "--format=gnu", "-m2", lines, differs}).Out,
              lines + ":2: warning: " + differs + ": No translation found for: msgid \"b\"\n");
    EXPECT_EQ(Run({"--ignore=missing", "--format=gnu", "-m2", lines, differs}).Out,
              differs + ":2: error: Parameters different for: msgid \"a %d\"\n");

    // One unknown name spoils a list that also holds a known one, an empty list counts as an
    // unknown kind, and case matters. The expected text stops at the opening quote so that it fits
    // all three.
    for (const char* option : {"--select=missing,nothing", "--ignore=", "--select=Missing"}) {
        const TCliRun bad = Run({option, lines, differs});
        EXPECT_EQ(bad.Status, 2) << option;
        EXPECT_NE(bad.Err.find("polyvet-check: unknown kind '"), std::string::npos) << bad.Err;
        EXPECT_NE(bad.Err.find("(kinds: missing, parameters-different, "), std::string::npos) << bad.Err;
    }
    const TCliRun severity = Run({"--fail-on=fatal", lines, differs});
    EXPECT_EQ(severity.Status, 2);
    EXPECT_NE(severity.Err.find("polyvet-check: unknown severity 'fatal' (error or warning)\n"), std::string::npos);
}

// A translator comment names kinds to silence for its entry; one that
// silences nothing, or is no suppression, is reported where it stands.
TEST_F(CliGate, SuppressionsSilenceOneKindOfOneEntryAndDoNotRot)
{
    const std::string original = Write("o.pot",
                                       header + "msgid \"a %1\"\nmsgstr \"\"\n\nmsgid \"b %1\"\nmsgstr \"\"\n");
    const struct {
        std::string Comment; // before the entry "a %1", whose parameters differ
        std::vector<std::string> Options;
        std::vector<std::string> Findings; // gnu lines past the file name
    } cases[] = {
        {"", {}, {"7: error: Parameters different for: msgid \"a %1\""}},
        {"# polyvet: ignore parameters\n", {}, {}},
        {"# polyvet: ignore parameters-different\n", {}, {}},
        {"#  polyvet:\tignore  parameters ,\t\n", {}, {}},
        {"# A note of the translator's.\n# polyvet: ignore parameters\n", {}, {}},
        {"# polyvet: ignore fuzzy\n",
         {},
         {"8: error: Parameters different for: msgid \"a %1\"",
          "6: warning: The suppression of fuzzy silenced nothing: msgid \"a %1\""}},
        {"# polyvet: ignore parameters,untranslated\n",
         {},
         {"6: warning: The suppression of untranslated silenced nothing: msgid \"a %1\""}},
        {"# polyvet: ignore paramters\n",
         {},
         {"8: error: Parameters different for: msgid \"a %1\"",
          "6: warning: The suppression names no kind of finding: paramters"}},
        {"# polyvet: ignore\n",
         {},
         {"8: error: Parameters different for: msgid \"a %1\"",
          "6: warning: Not a suppression \"polyvet: ignore KIND, ...\": polyvet: ignore"}},
        {"# polyvet: skip parameters\n",
         {},
         {"8: error: Parameters different for: msgid \"a %1\"",
          "6: warning: Not a suppression \"polyvet: ignore KIND, ...\": polyvet: skip parameters"}},
        // Only translator comments suppress.
        {"#. polyvet: ignore parameters\n", {}, {"8: error: Parameters different for: msgid \"a %1\""}},
        {"#, polyvet: ignore parameters\n", {}, {"8: error: Parameters different for: msgid \"a %1\""}},
        // A kind that is not checked, or not reported, silences nothing and
        // is not held against the comment.
        {"# polyvet: ignore parameters, accelerators, header\n", {}, {}},
        {"# polyvet: ignore parameters, fuzzy\n", {"--ignore=unused-suppression"}, {}},
        {"# polyvet: ignore fuzzy\n",
         {"--select=parameters-different"},
         {"8: error: Parameters different for: msgid \"a %1\""}},
    };
    for (const auto& c : cases) {
        // The entry "b %1" is translated correctly, so whatever is reported comes from the first
        // entry or its comment.
        const std::string translation =
            Write("t.po", header + c.Comment + "msgid \"a %1\"\nmsgstr \"x %2\"\n\nmsgid \"b %1\"\nmsgstr \"y %1\"\n");
        std::vector<std::string> args = {"--entries", "--format=gnu"};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        args.insert(args.end(), {original, translation});
        std::string expected;
        // The table leaves out the file name, which changes with the test's folder; it is put
        // before each line here, giving for example the path followed by ":7: error: ...".
        for (const auto& line : c.Findings)
            expected += translation + ":" + line + "\n";
        const TCliRun run = Run(args);
        EXPECT_EQ(run.Out, expected) << c.Comment;
        EXPECT_EQ(run.Status, c.Findings.empty() ? 0 : 1) << c.Comment;
    }

    // The suppression of one entry leaves the next alone; that of an entry
    // the original does not have silences nothing; the header's silences
    // the header's findings.
    const std::string other = Write("other.po",
                                    header
                                        + "# polyvet: ignore parameters\nmsgid \"a %1\"\nmsgstr \"x %1\"\n\n"
                                          "msgid \"b %1\"\nmsgstr \"y %2\"\n\n"
                                          "# polyvet: ignore fuzzy\n#, fuzzy\nmsgid \"old\"\nmsgstr \"z\"\n");
    EXPECT_EQ(Run({"--entries", "--format=gnu", original, other}).Out,
              other + ":11: error: Parameters different for: msgid \"b %1\"\n" + other
                  + ":6: warning: The suppression of parameters silenced nothing: msgid \"a %1\"\n" + other
                  + ":13: warning: The suppression of fuzzy silenced nothing: msgid \"old\"\n");
    // The comment stands before the header's own entry, the one with the empty msgid, and
    // therefore applies to that entry. Selecting unused-suppression as well shows that the comment
    // did silence something.
    const std::string quietHeader = Write("header.po",
                                          "# polyvet: ignore header\n" + header + "msgid \"a %1\"\nmsgstr \"x %1\"\n");
    EXPECT_EQ(Run({"--entries", "--check-header", "--select=header,unused-suppression", original, quietHeader}).Status,
              0);
    // The counterpart: the same catalogue without the comment gives 1, so the 0 above is owed to
    // the suppression and not to a header without faults.
    EXPECT_EQ(Run({"--entries", "--check-header", "--select=header", original,
                   Write("loud.po", header + "msgid \"a %1\"\nmsgstr \"x %1\"\n")})
                  .Status,
              1);

    // Translator comments survive msgmerge and msgcat, and so do the
    // suppressions in them.
    const std::string suppressed = Write("s.po",
                                         header
                                             + "# polyvet: ignore parameters\nmsgid \"a %1\"\nmsgstr \"x "
                                               "%2\"\n\nmsgid \"b %1\"\nmsgstr \"y %1\"\n");
    const std::string merged = (FDir / "merged.po").string();
    const std::string joined = (FDir / "joined.po").string();
    TCliSetting msgmerge;
    // The test needs the gettext tools at these fixed paths. It does not skip itself where they
    // are absent, since a status other than 0 stops it.
    msgmerge.Program = "/usr/bin/msgmerge";
    // msgmerge takes the translated catalogue first and the template second; swapped, the result
    // would be built on the untranslated entries.
    ASSERT_EQ(runCli({"--quiet", "-o", merged, suppressed, original}, msgmerge).Status, 0);
    TCliSetting msgcat;
    msgcat.Program = "/usr/bin/msgcat";
    ASSERT_EQ(runCli({"-o", joined, suppressed}, msgcat).Status, 0);
    // The file as written is checked along with the two rewritten ones, so a failure for it alone
    // points at the suppression and not at the gettext tools.
    for (const std::string& file : {suppressed, merged, joined}) {
        const TCliRun run = Run({"--entries", "--format=gnu", original, file});
        EXPECT_EQ(run.Out, "") << file;
        EXPECT_EQ(run.Status, 0) << file;
    }
}

// Checks the counts in the four output formats, then the threshold on the translated share: its
// exact boundary, its locale and the values it refuses. The same two catalogues serve throughout.
TEST_F(CliGate, StatisticsCountAsMsgfmtAndFailUnderGatesOnThem)
{
    // Four entries count. The header does not, nor does the obsolete "old" marked with #~, so the
    // share is taken of 4.
    const std::string original = Write("o.pot",
                                       header
                                           + "msgid \"a\"\nmsgstr \"\"\n\nmsgid \"b\"\nmsgstr \"\"\n\n"
                                             "msgid \"c\"\nmsgstr \"\"\n\nmsgid \"d\"\nmsgstr \"\"\n\n"
                                             "#~ msgid \"old\"\n#~ msgstr \"\"\n");
    // "a" is translated, "b" fuzzy and "c" empty. "d" is there only as an obsolete entry, which
    // does not count as a translation, so it is missing.
    const std::string translation =
        Write("t.po",
              header
                  + "msgid \"a\"\nmsgstr \"x\"\n\n#, fuzzy\nmsgid \"b\"\nmsgstr \"y\"\n\nmsgid \"c\"\nmsgstr "
                    "\"\"\n\n#~ msgid \"d\"\n#~ msgstr \"w\"\n");
    const std::string counts = "1 translated message, 1 fuzzy translation, 1 untranslated message, 1 missing message.";
    const TCliRun text = Run({"--entries", "--statistics", original, translation});
    // The three issues are the fuzzy, the untranslated and the missing entry; the statistics line
    // comes after the issue count.
    EXPECT_TRUE(text.Out.ends_with("Found 3 issue(s)\n" + counts + "\n")) << text.Out;
    const TCliRun gnu = Run({"--entries", "--statistics", "--format=gnu", original, translation});
    EXPECT_TRUE(gnu.Out.ends_with("\n" + translation + ": " + counts + "\n")) << gnu.Out;
    const TCliRun github = Run({"--entries", "--statistics", "--format=github", original, translation});
    EXPECT_TRUE(github.Out.ends_with("\n::notice file=" + translation + ",title=statistics::" + counts + "\n"))
        << github.Out;
    const nlohmann::json document = Json(Run({"--entries", "--statistics", "--format=json", original, translation}));
    // The four counts add up to the original's total: 1 + 1 + 1 + 1 = 4.
    EXPECT_EQ(document["translations"][0]["statistics"],
              (nlohmann::json{{"translated", 1}, {"fuzzy", 1}, {"untranslated", 1}, {"missing", 1}, {"original", 4}}));
    // Without the option there are none.
    EXPECT_FALSE(
        Json(Run({"--entries", "--format=json", original, translation}))["translations"][0].contains("statistics"));

    // One translated entry of the original's four: 25 %. Nothing but the
    // share then fails.
    const struct {
        std::string Percent;
        int Status;
    } cases[] = {{"0", 0}, {"25", 0}, {"25.1", 1}, {"100", 1}};
    for (const auto& c : cases) {
        // Selecting header without --check-header leaves no findings, so the status depends on the
        // share alone. A share equal to the limit passes: 25 against 25 gives 0, against 25.1 it
        // gives 1.
        const TCliRun run = Run({"--entries", "--select=header", "--fail-under=" + c.Percent, original, translation});
        EXPECT_EQ(run.Status, c.Status) << c.Percent;
        EXPECT_EQ(run.Err,
                  c.Status ? "polyvet-check: " + translation
                          + ": 25% of the original's 4 entries translated, fewer than " + c.Percent + "%\n"
                           : "")
            << c.Percent;
        // The counts are printed although --statistics is not given: --fail-under brings them
        // along.
        EXPECT_TRUE(run.Out.ends_with("\n" + counts + "\n")) << run.Out;
        EXPECT_EQ(Json(Run({"--entries", "--select=header", "--format=json", "--fail-under=" + c.Percent, original,
                            translation}))["status"],
                  c.Status);
    }
    // The share is read and written with a full stop in every locale.
    TCliSetting german;
    // German numbers use a decimal comma. A reader that followed the locale would stop at the full
    // stop and take 25.5 as 25, which a share of 25 % meets, so the status would be 0 instead of
    // 1. The search for "25.5" checks the writing side.
    german.Environment = {"LC_ALL=de_DE.UTF-8"};
    const TCliRun decimal = runCli({"--entries", "--select=header", "--fail-under=25.5", original, translation},
                                   german);
    EXPECT_EQ(decimal.Status, 1) << decimal.Err;
    EXPECT_NE(decimal.Err.find("25.5"), std::string::npos) << decimal.Err;
    // Just above the range, below it, no number, and empty: all are refused with status 2, the
    // status for trouble, not with the 1 of a missed gate.
    for (const char* bad : {"--fail-under=101", "--fail-under=-1", "--fail-under=half", "--fail-under="}) {
        const TCliRun run = Run({"--entries", bad, original, translation});
        EXPECT_EQ(run.Status, 2) << bad;
        EXPECT_NE(run.Err.find("the share must be a percentage from 0 to 100"), std::string::npos) << run.Err;
    }
    const TCliRun lines = Run({"--statistics", original, translation});
    EXPECT_EQ(lines.Status, 2);
    EXPECT_NE(lines.Err.find("belong to the entry check: add --entries"), std::string::npos) << lines.Err;
}

// An editor's catalogue: checked against its own identifiers, from a file
// or from standard input, where untranslated and fuzzy entries are the work
// still to do and no finding.
TEST_F(CliGate, ACatalogueIsCheckedOnItsOwnOrFromStandardInput)
{
    const std::string text = header
        + "msgid \"a %1\"\nmsgstr \"x %2\"\n\nmsgid \"b\\n\"\nmsgstr \"y\"\n\nmsgid \"c\"\nmsgstr \"\"\n\n"
          "#, fuzzy\nmsgid \"d %1\"\nmsgstr \"w\"\n";
    const std::string catalogue = Write("alone.po", text);
    const TCliRun gnu = Run({"--entries", "--format=gnu", catalogue});
    EXPECT_EQ(gnu.Status, 1);
    const nlohmann::json document = Json(Run({"--entries", "--format=json", catalogue}));
    EXPECT_FALSE(document.contains("original"));
    EXPECT_EQ(Kinds(document), (std::vector<std::string>{"parameters-different", "newlines"}));
    for (const auto& finding : document["translations"][0]["findings"])
        EXPECT_EQ(finding["file"], catalogue);
    EXPECT_EQ(gnu.Out.find(catalogue + ":7: error: Parameters different for: msgid \"a %1\"\n"), 0u) << gnu.Out;
    // One line for each of the two findings; a third would mean that the empty or the fuzzy entry
    // was reported.
    EXPECT_EQ(std::count(gnu.Out.begin(), gnu.Out.end(), '\n'), 2) << gnu.Out;

    // The text report has no original to load.
    const TCliRun report = Run({"--entries", catalogue});
    EXPECT_EQ(report.Out.find("Loading translation...\nChecking translation...\n\n"), 0u) << report.Out;
    EXPECT_TRUE(report.Out.ends_with("Found 2 issue(s)\n")) << report.Out;

    // Standard input, by the name given or as <stdin>.
    TCliSetting input;
    // Input is given the path of the catalogue, so standard input delivers the same bytes as the
    // run on the file and the outputs can be compared.
    input.Input = catalogue;
    const TCliRun named = runCli({"--entries", "--format=gnu", "--stdin-name=po/de.po", "-"}, input);
    EXPECT_EQ(named.Status, 1);
    std::string expected = gnu.Out;
    // Replaces the path wherever it occurs in the file's output. The search resumes at the
    // replacement, which does not contain the longer path, so the loop moves on and ends.
    for (std::size_t at = expected.find(catalogue); at != std::string::npos; at = expected.find(catalogue, at))
        expected.replace(at, catalogue.size(), "po/de.po");
    EXPECT_EQ(named.Out, expected);
    const TCliRun unnamed = runCli({"--entries", "--format=gnu", "-"}, input);
    EXPECT_EQ(unnamed.Out.find("<stdin>:7: error: "), 0u) << unnamed.Out;
    // Standard input as the translation of an original.
    const std::string original = Write("o.pot", header + "msgid \"a %1\"\nmsgstr \"\"\n\nmsgid \"e\"\nmsgstr \"\"\n");
    const TCliRun translated = runCli({"--entries", "--format=gnu", "--select=missing", original, "-"}, input);
    EXPECT_EQ(translated.Out, original + ":9: warning: <stdin>: No translation found for: msgid \"e\"\n");

    // --original makes every argument a translation; --no-original checks
    // each on its own.
    const std::string second = Write("second.po", header + "msgid \"a %1\"\nmsgstr \"x %1\"\n");
    // The form with the original as first argument sets the output that the --original forms must
    // match, whether the option comes before the files or after them with its value as a separate
    // argument.
    const TCliRun given = Run({"--entries", "--format=gnu", original, catalogue, second});
    EXPECT_EQ(Run({"--entries", "--format=gnu", "--original=" + original, catalogue, second}).Out, given.Out);
    EXPECT_EQ(Run({"--entries", "--format=gnu", catalogue, second, "--original", original}).Out, given.Out);
    // Without --no-original the first of two files would be taken as the original. The second
    // catalogue has no faults, so the output equals that of the first checked alone.
    const TCliRun each = Run({"--entries", "--format=gnu", "--no-original", catalogue, second});
    EXPECT_EQ(each.Out, gnu.Out);
    EXPECT_EQ(each.Status, 1);
    EXPECT_EQ(Run({"--entries", "--no-original", second}).Status, 0);
    // The last of --original and --no-original counts, as a hook's own
    // options come before the user's.
    EXPECT_EQ(Run({"--entries", "--format=gnu", "--no-original", "--original=" + original, catalogue, second}).Out,
              given.Out);

    // Alone, a suppression silences its identifier's own faults too.
    const std::string plural = "msgid \"x\\n\"\nmsgid_plural \"xs\"\nmsgstr[0] \"y\\n\"\nmsgstr[1] \"ys\"\n";
    // The msgid ends with a line end and its plural does not, and the translations repeat that.
    // The fault therefore lies in the identifiers, and it must be found before the next run can
    // show that it is silenced.
    EXPECT_EQ(Run({"--entries", "--select=newlines", Write("plural.po", header + plural)}).Status, 1);
    EXPECT_EQ(Run({"--entries", "--select=newlines,unused-suppression",
                   Write("quiet.po", header + "# polyvet: ignore newlines\n" + plural)})
                  .Status,
              0);

    // The messages are matched as parts of the error output. An original named by option does not
    // count as a translation, so with no further file the run is refused just like one without any
    // file.
    const struct {
        std::vector<std::string> Args;
        std::string Message;
    } errors[] = {
        {{"--entries", "-", "-"}, "standard input ('-') can be read only once"},
        {{"-", catalogue}, "belong to the entry check: add --entries"},
        {{"--original=" + original, catalogue}, "belong to the entry check: add --entries"},
        {{"--entries", "--original=" + original}, "an original and at least one translation are needed"},
        {{"--entries"}, "an original and at least one translation are needed"},
    };
    for (const auto& c : errors) {
        const TCliRun run = Run(c.Args);
        EXPECT_EQ(run.Status, 2) << c.Message;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    }
}

// Takes the output of one plain spelling as the reference and expects the other spellings to give
// the same, then checks the message for each kind of misuse.
TEST_F(CliGate, OptionsAreReadAsGetoptLongReadsThem)
{
    const std::string original = Write("o.po", "msgid \"a %d\"\nmsgid \"b\"\n");
    const std::string translation = Write("t.po", "msgid \"a %d\"\nmsgstr \"%s\"\n");
    Write("-", "msgid \"a %d\"\nmsgstr \"%s\"\n");
    // The status must be 1 before anything is compared: a refused command line prints nothing to
    // standard output, so a broken reference would equal other broken runs.
    const TCliRun plain = Run({"--format=gnu", "--mode=printf", original, translation});
    ASSERT_EQ(plain.Status, 1);
    // Abbreviations, values in the next argument or after '=', clusters of
    // short options, options after the files, and "--".
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--form=gnu", "--mo", "printf", original, translation},
             {"--fo", "gnu", "-m2", original, translation},
             {original, "-fgnu", translation, "-m", "printf"},
             {"-m2", "-f", "gnu", "--", original, translation},
             {"--format=gnu", "--mode=printf", "--fail-o=warning", original, translation},
         })
        EXPECT_EQ(Run(args).Out, plain.Out) << ::testing::PrintToString(args);
    // After "--" a name that begins with '-' is a file.
    const TCliRun dashed = Run({"--format=gnu", "-m2", "--", original, FDir.string() + "/-"});
    EXPECT_EQ(dashed.Out,
              FDir.string() + "/-:2: error: Parameters different for: msgid \"a %d\"\n" + original
                  + ":2: warning: " + FDir.string() + "/-: No translation found for: msgid \"b\"\n");

    // "--check" fits both --check-accelerators and --check-header, while "--fail-o" above fits
    // --fail-on but not --fail-under. In "-m2x" the rest of the argument is the value of -m, so
    // the mode is "2x" and not mode 2 followed by an option x.
    const struct {
        std::vector<std::string> Args;
        std::string Message;
    } errors[] = {
        {{"--check", original, translation}, "option '--check' is ambiguous"},
        {{"--entries=yes", original, translation}, "option '--entries=yes' takes no value"},
        {{"--help=me", original, translation}, "option '--help=me' takes no value"},
        {{"-x", original, translation}, "unknown option '-x'"},
        {{"-m2x", original, translation}, "unknown mode '2x'"},
        {{"--nothing", original, translation}, "unknown option '--nothing'"},
        {{original, translation, "--select"}, "option '--select' needs a value"},
        {{original, translation, "--format"}, "option '--format' needs a format"},
    };
    for (const auto& c : errors) {
        const TCliRun run = Run(c.Args);
        EXPECT_EQ(run.Status, 2) << c.Message;
        EXPECT_EQ(run.Out, "");
        // The line end is part of the expected text, so the message must end there; standard
        // output stays empty, as nothing was checked.
        EXPECT_NE(run.Err.find("polyvet-check: " + c.Message + "\n"), std::string::npos) << run.Err;
    }
}

// A file name with a line end would break a gnu line: it is escaped, and so
// is a backslash, which the escape begins with.
TEST_F(CliGate, GnuLinesEscapeLineEndsInFileNames)
{
    const std::string original = Write("o.po", "msgid \"a %d\"\n");
    // The name holds a real line end and one backslash, which POSIX file systems allow. In the
    // output they become \n and \\, so a name with a backslash followed by the letter n, written
    // as \\n, stays distinct from a line end.
    const std::string odd = Write("two\nlines\\.po", "msgid \"a %d\"\nmsgstr \"%s\"\n");
    const TCliRun run = Run({"--format=gnu", "-m2", original, odd});
    EXPECT_EQ(run.Out, FDir.string() + "/two\\nlines\\\\.po:2: error: Parameters different for: msgid \"a %d\"\n");
    // The text report keeps the name as it is.
    EXPECT_EQ(Run({"-m2", original, odd, odd}).Out.find("==> " + odd + " <==\n"), 0u);
}
