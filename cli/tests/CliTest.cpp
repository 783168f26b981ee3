// polyvet-check as scripts call it.

#include "CliFixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Cli = TCliFolderTest;

const std::string examples = POLYVET_EXAMPLES;

} // namespace

TEST_F(Cli, WritesTheReportAndExitsLikeDiff)
{
    const std::string clean = Write("clean.po", "msgid \"a %d\"\nmsgstr \"b %d\"\n");
    const std::string header = "Loading original...\nLoading translation...\nChecking translation...\n\n";
    const struct {
        std::vector<std::string> Args;
        int Status;
        std::string Out;
    } cases[] = {
        {{clean, clean}, 0, header + "\nFinished.\nCheck found no problems\n"},
        {{examples + "/default.po", examples + "/de.po"},
         1,
         header
             + "Parameters different for: msgid \"Saved %s (%d bytes)\"\n"
               "No translation found for: msgid \"Quit\"\n\nFinished.\nFound 2 issue(s)\n"},
        {{"--mode", "printf", examples + "/default.po", examples + "/de.po"},
         1,
         header
             + "Parameters different for: msgid \"Copied %1 of %2 files\"\n"
               "Parameters different for: msgid \"Saved %s (%d bytes)\"\n"
               "No translation found for: msgid \"Quit\"\n\nFinished.\nFound 3 issue(s)\n"},
        {{"-m0", examples + "/default.po", examples + "/de.po"},
         1,
         header + "No translation found for: msgid \"Quit\"\n\nFinished.\nFound 1 issue(s)\n"},
        {{"", clean}, 2, "Loading original...\nUnable to load: \nLoading translation...\n"},
    };
    for (const auto& c : cases) {
        const TCliRun run = Run(c.Args);
        EXPECT_EQ(run.Status, c.Status) << ::testing::PrintToString(c.Args);
        EXPECT_EQ(run.Out, c.Out) << ::testing::PrintToString(c.Args);
    }
}

TEST_F(Cli, ModesBySpellingGiveTheSameReport)
{
    const std::string original = Write("o.po", "msgid \"%1 %2\"\n");
    const std::string translation = Write("t.po", "msgid \"%1 %2\"\nmsgstr \"%2 %1\"\n");
    const struct {
        std::vector<std::string> ModeArgs;
        int Status;
    } cases[] = {
        {{}, 0},      {{"-m", "1"}, 0},       {{"--mode=numbered"}, 0}, {{"--mode", "2"}, 1},
        {{"-m2"}, 1}, {{"--mode=printf"}, 1}, {{"-m", "none"}, 0},      {{"--mode=0"}, 0},
    };
    for (const auto& c : cases) {
        auto args = c.ModeArgs;
        args.insert(args.end(), {original, translation});
        EXPECT_EQ(Run(args).Status, c.Status) << ::testing::PrintToString(c.ModeArgs);
    }
}

TEST_F(Cli, CatalogueBytesPassThroughUnchanged)
{
    const std::string line = "msgid \"\xff\xfe %s %n caf\xc3\xa9\"";
    const std::string original = Write("raw.po", line + "\r\n");
    const std::string translation = Write("-dash.po", "");
    const TCliRun run = Run({"--", original, translation});
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Out.find("\nNo translation found for: " + line + "\n"), std::string::npos) << run.Out;
}

TEST_F(Cli, UsageErrorsExplainThemselves)
{
    const struct {
        std::vector<std::string> Args;
        std::string Message;
    } cases[] = {
        {{}, "an original and at least one translation are needed"},
        {{"a.po"}, "an original and at least one translation are needed"},
        {{"--mode", "3", "a.po", "b.po"}, "unknown mode '3'"},
        {{"--format=xml", "a.po", "b.po"}, "unknown format 'xml'"},
        {{"a.po", "b.po", "-f"}, "option '-f' needs a format"},
        {{"a.po", FDir.string()}, "no .po file in the folder '" + FDir.string() + "'"},
        {{"--mode=", "a.po", "b.po"}, "unknown mode ''"},
        {{"a.po", "b.po", "-m"}, "option '-m' needs a mode"},
        {{"--verbose", "a.po", "b.po"}, "unknown option '--verbose'"},
        {{"--check-header", "a.po", "b.po"},
         "--check-header and --check-accelerators belong to the entry check: add --entries"},
        {{"--entries", "--check-accelerators=ab", "a.po", "b.po"},
         "the accelerator mark must be one punctuation character of ASCII, not 'ab'"},
        {{"--entries", "--check-accelerators=x", "a.po", "b.po"},
         "the accelerator mark must be one punctuation character of ASCII, not 'x'"},
    };
    for (const auto& c : cases) {
        const TCliRun run = Run(c.Args);
        EXPECT_EQ(run.Status, 2) << c.Message;
        EXPECT_EQ(run.Out, "") << c.Message;
        EXPECT_NE(run.Err.find("polyvet-check: " + c.Message + "\n"), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find("Usage: polyvet-check"), std::string::npos) << run.Err;
    }
}

TEST_F(Cli, HelpAndVersion)
{
    const TCliRun help = Run({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("Usage: polyvet-check [OPTIONS] ORIGINAL TRANSLATED..."), std::string::npos);
    for (const char* topic : {"--format", "gnu", "json", "polyvet-check.schema.json", "folder", "Exit status"})
        EXPECT_NE(help.Out.find(topic), std::string::npos) << topic;
    const TCliRun shortHelp = Run({"-h"});
    EXPECT_EQ(shortHelp.Status, 0);
    EXPECT_EQ(shortHelp.Out, help.Out);
    const TCliRun version = Run({"--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out.rfind("polyvet-check ", 0), 0u);
}

// Output that cannot be written is trouble, whatever was to be written: the
// message names the reason.
TEST_F(Cli, UnwritableOutputExitsWithStatus2AndSaysWhy)
{
    const std::vector<std::string> report = {examples + "/default.po", examples + "/de.po"};
    const struct {
        const char* Name;
        std::vector<std::string> Args;
        decltype(TCliSetting::Output) Output;
        const char* Message;
    } cases[] = {
        {"help to a full device",
         {"--help"},
         TCliSetting::soFull,
         "cannot write to standard output: No space left on device"},
        {"help to a closed output",
         {"--help"},
         TCliSetting::soClosed,
         "cannot write to standard output: Bad file descriptor"},
        {"version to a full device",
         {"--version"},
         TCliSetting::soFull,
         "cannot write to standard output: No space left on device"},
        {"version to a closed output",
         {"--version"},
         TCliSetting::soClosed,
         "cannot write to standard output: Bad file descriptor"},
        {"report to a full device", report, TCliSetting::soFull,
         "cannot write the report to standard output: No space left on device"},
        {"report to a closed output", report, TCliSetting::soClosed,
         "cannot write the report to standard output: Bad file descriptor"},
    };
    for (const auto& c : cases) {
        TCliSetting setting;
        setting.Output = c.Output;
        const TCliRun run = runCli(c.Args, setting);
        EXPECT_EQ(run.Status, 2) << c.Name;
        EXPECT_EQ(run.Err, "polyvet-check: " + std::string(c.Message) + "\n") << c.Name;
    }
}

namespace {

const std::string defaultPo = examples + "/default.po";
const std::string dePo = examples + "/de.po";

} // namespace

TEST_F(Cli, SeveralTranslationsPrintEachReportAsAloneAndExitWithTheHighestStatus)
{
    const std::string clean = Write("clean.po", "");
    const std::string cleanOriginal = Write("none.po", "# nothing to check\n");
    const std::string missing = (FDir / "missing.po").string();
    // Each file against the examples' original.
    const std::string problems = dePo;
    const struct {
        std::vector<std::string> Translations;
        int Status;
    } cases[] = {
        {{problems, problems}, 1},
        {{problems, clean}, 1},
        {{clean, missing}, 2},
        {{missing, problems, clean}, 2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--mode=0", defaultPo};
        args.insert(args.end(), c.Translations.begin(), c.Translations.end());
        const TCliRun run = Run(args);
        std::string expected;
        std::string expectedErr;
        for (const auto& file : c.Translations) {
            const TCliRun alone = Run({"--mode=0", defaultPo, file});
            expected += (expected.empty() ? "" : "\n") + ("==> " + file + " <==\n") + alone.Out;
            expectedErr += alone.Err;
        }
        EXPECT_EQ(run.Out, expected) << ::testing::PrintToString(c.Translations);
        EXPECT_EQ(run.Err, expectedErr) << ::testing::PrintToString(c.Translations);
        EXPECT_EQ(run.Status, c.Status) << ::testing::PrintToString(c.Translations);
    }
    // Only the clean one: 0. The original missing: 2 for all, and named once.
    EXPECT_EQ(Run({"-m0", cleanOriginal, clean, clean}).Status, 0);
    const TCliRun noOriginal = Run({"-m0", missing, clean, problems});
    EXPECT_EQ(noOriginal.Status, 2);
    EXPECT_EQ(noOriginal.Err, "polyvet-check: " + missing + ": No such file or directory\n");
}

TEST_F(Cli, TheEntryCheckTakesSeveralTranslationsToo)
{
    for (const char* format : {"--format=text", "--format=gnu"}) {
        const TCliRun alone = Run({"--entries", format, defaultPo, dePo});
        const TCliRun twice = Run({"--entries", format, defaultPo, dePo, dePo});
        EXPECT_EQ(twice.Status, alone.Status);
        if (std::string(format) == "--format=gnu")
            EXPECT_EQ(twice.Out, alone.Out + alone.Out);
        else
            EXPECT_EQ(twice.Out, "==> " + dePo + " <==\n" + alone.Out + "\n==> " + dePo + " <==\n" + alone.Out);
    }
}

// One fixture with a finding of each place: a missing entry (in the
// original), a fuzzy one and a plural form with its count lost (in the
// translation), in the three formats.
TEST_F(Cli, TheEntryCheckSaysWhereInEachFormat)
{
    const std::string header = "msgid \"\"\nmsgstr \"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n";
    const std::string original = Write("entries.pot",
                                       header
                                           + "msgid \"gone\"\nmsgstr \"\"\n\n"
                                             "msgid \"a\"\nmsgstr \"\"\n\n"
                                             "#, c-format\nmsgid \"%d file\"\nmsgid_plural \"%d files\"\n"
                                             "msgstr[0] \"\"\nmsgstr[1] \"\"\n");
    const std::string translation = Write("entries.po",
                                          header
                                              + "#, fuzzy\nmsgid \"a\"\nmsgstr \"b\"\n\n"
                                                "#, c-format\nmsgid \"%d file\"\nmsgid_plural \"%d files\"\n"
                                                "msgstr[0] \"%d Datei\"\nmsgstr[1] \"Dateien\"\n");
    const TCliRun gnu = Run({"--entries", "--format=gnu", original, translation});
    EXPECT_EQ(gnu.Status, 1);
    EXPECT_EQ(gnu.Out,
              original + ":4: warning: " + translation + ": No translation found for: msgid \"gone\"\n" + translation
                  + ":5: warning: Fuzzy translation, not used at run time, for: msgid \"a\"\n" + translation
                  + ":12: error: Parameters different in msgstr[1] for: msgid \"%d file\"\n");

    const TCliRun text = Run({"--entries", original, translation});
    EXPECT_NE(text.Out.find("\nNo translation found for: msgid \"gone\" (" + original + ":4)\n"), std::string::npos)
        << text.Out;
    EXPECT_TRUE(text.Out.ends_with("\nFinished.\nFound 3 issue(s)\n")) << text.Out;

    const TCliRun json = Run({"--entries", "--format=json", original, translation});
    nlohmann::json document;
    ASSERT_NO_THROW(document = nlohmann::json::parse(json.Out)) << json.Out;
    const nlohmann::json findings = document.at("translations").at(0).at("findings");
    ASSERT_EQ(findings.size(), 3u) << json.Out;
    EXPECT_EQ(findings[0].at("kind"), "missing");
    EXPECT_EQ(findings[0].at("file"), original);
    EXPECT_EQ(findings[1].at("kind"), "fuzzy");
    EXPECT_EQ(findings[2].at("kind"), "parameters-different");
    EXPECT_EQ(findings[2].at("line"), 12);
    EXPECT_EQ(findings[2].at("text"), "msgid \"%d file\"");

    // A clean pair gives 0, a translation that does not load 2.
    const std::string clean = Write("clean.po", header + "msgid \"a\"\nmsgstr \"b\"\n");
    EXPECT_EQ(Run({"--entries", clean, clean}).Status, 0);
    const TCliRun unloadable = Run({"--entries", original, (FDir / "none.po").string()});
    EXPECT_EQ(unloadable.Status, 2);
    EXPECT_NE(unloadable.Err.find("none.po: No such file or directory"), std::string::npos) << unloadable.Err;
}

// What the entry check adds on request, and the note for a format flag it
// does not know, which leaves the report and the status alone.
TEST_F(Cli, TheEntryCheckChecksAcceleratorsAndTheHeaderWhenAsked)
{
    const std::string original = Write("menu.pot",
                                       "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                                       "msgid \"&Open\"\nmsgstr \"\"\n\n"
                                       "#, klingon-format\nmsgid \"_Save\"\nmsgstr \"\"\n");
    const std::string translation = Write("menu.po",
                                          "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                                          "msgid \"&Open\"\nmsgstr \"Öffnen\"\n\n"
                                          "msgid \"_Save\"\nmsgstr \"Speichern\"\n");
    const TCliRun plain = Run({"--entries", "--format=gnu", original, translation});
    EXPECT_EQ(plain.Status, 0) << plain.Out;
    EXPECT_EQ(plain.Out, "");
    EXPECT_EQ(plain.Err,
              "polyvet-check: " + original
                  + ":8: note: unknown format flag klingon-format on 1 entry, whose parameters are not "
                    "checked\n");

    const TCliRun marks = Run({"--entries", "--format=gnu", "--check-accelerators", original, translation});
    EXPECT_EQ(marks.Status, 1);
    EXPECT_EQ(marks.Out,
              translation
                  + ":5: warning: The translation lacks the keyboard accelerator mark '&' of: msgid \"&Open\"\n");
    const TCliRun underscore = Run({"--entries", "--format=gnu", "--check-accelerators=_", original, translation});
    EXPECT_EQ(underscore.Out,
              translation
                  + ":8: warning: The translation lacks the keyboard accelerator mark '_' of: msgid \"_Save\"\n");

    const TCliRun header = Run({"--entries", "--format=json", "--check-header", original, translation});
    EXPECT_EQ(header.Status, 1);
    nlohmann::json document;
    ASSERT_NO_THROW(document = nlohmann::json::parse(header.Out)) << header.Out;
    EXPECT_EQ(document.at("version"), 3);
    const nlohmann::json findings = document.at("translations").at(0).at("findings");
    ASSERT_EQ(findings.size(), 7u) << header.Out;
    for (const auto& finding : findings) {
        EXPECT_EQ(finding.at("kind"), "header");
        EXPECT_EQ(finding.at("line"), 2);
    }
    EXPECT_EQ(findings[0].at("message"), "The header lacks the field Project-Id-Version");
}

TEST_F(Cli, AFolderStandsForItsPoFilesInByteOrder)
{
    const std::string original = Write("default.po", "msgid \"a\"\nmsgid \"b\"\n");
    std::filesystem::create_directories(FDir / "sub.po");
    Write("sub.po/deep.po", "");
    Write("b.po", "msgid \"a\"\nmsgstr \"x\"\n");
    Write("B.po", "msgid \"b\"\nmsgstr \"x\"\n");
    Write("a.po", "msgid \"a\"\nmsgstr \"x\"\nmsgid \"b\"\nmsgstr \"x\"\n");
    Write("notes.txt", "");
    Write("template.pot", "");
    Write("a.po~", "");
    std::filesystem::create_symlink(FDir / "nowhere.po", FDir / "dangling.po");
    const std::string dir = FDir.string();
    const std::string o = original + ":";
    // The original itself is left out of its folder; a trailing slash
    // gives no double one.
    for (const std::string& folder : {dir, dir + "/"}) {
        const TCliRun run = Run({"--format=gnu", original, folder, dir + "/b.po"});
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Out,
                  o + "1: warning: " + dir + "/B.po: No translation found for: msgid \"a\"\n" + o + "2: warning: " + dir
                      + "/b.po: No translation found for: msgid \"b\"\n" + o + "2: warning: " + dir
                      + "/b.po: No translation found for: msgid \"b\"\n")
            << folder;
        EXPECT_EQ(run.Err, "");
    }
    const TCliRun text = Run({original, dir});
    std::vector<std::string> heads;
    for (std::size_t at = text.Out.find("==> "); at != std::string::npos; at = text.Out.find("==> ", at + 1))
        heads.push_back(text.Out.substr(at, text.Out.find('\n', at) - at));
    EXPECT_EQ(heads,
              (std::vector<std::string>{"==> " + dir + "/B.po <==", "==> " + dir + "/a.po <==",
                                        "==> " + dir + "/b.po <=="}));
}

TEST_F(Cli, GnuLinesPointAtTheProblemsAndLoadFailuresGoToStandardError)
{
    const TCliRun run = Run({"--format", "gnu", "-m2", defaultPo, dePo});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out,
              dePo + ":15: error: Parameters different for: msgid \"Copied %1 of %2 files\"\n" + dePo
                  + ":20: error: Parameters different for: msgid \"Saved %s (%d bytes)\"\n" + defaultPo
                  + ":26: warning: " + dePo + ": No translation found for: msgid \"Quit\"\n");
    EXPECT_EQ(run.Err, "");

    const std::string missing = (FDir / "missing.po").string();
    const TCliRun failed = Run({"-fgnu", defaultPo, missing});
    EXPECT_EQ(failed.Status, 2);
    EXPECT_EQ(failed.Out, "");
    EXPECT_NE(failed.Err.find("polyvet-check: " + missing + ": No such file or directory\n"), std::string::npos)
        << failed.Err;
}

TEST_F(Cli, JsonDescribesTheRun)
{
    const std::string missing = (FDir / "missing.po").string();
    const TCliRun run = Run({"--format=json", defaultPo, dePo, missing});
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Err, "polyvet-check: " + missing + ": No such file or directory\n");
    nlohmann::json document;
    ASSERT_NO_THROW(document = nlohmann::json::parse(run.Out)) << run.Out;
    EXPECT_EQ(document.at("original"), (nlohmann::json{{"file", defaultPo}, {"loaded", true}}));
    EXPECT_EQ(document.at("status"), 2);
    const nlohmann::json translations = document.at("translations");
    ASSERT_EQ(translations.size(), 2u);
    EXPECT_EQ(translations.at(0),
              (nlohmann::json{{"file", dePo},
                              {"loaded", true},
                              {"checked", true},
                              {"findings",
                               {{{"kind", "parameters-different"},
                                 {"severity", "error"},
                                 {"file", dePo},
                                 {"line", 20},
                                 {"text", "msgid \"Saved %s (%d bytes)\""}},
                                {{"kind", "missing"},
                                 {"severity", "warning"},
                                 {"file", defaultPo},
                                 {"line", 26},
                                 {"text", "msgid \"Quit\""}}}},
                              {"issues", 2},
                              {"status", 1}}));
    EXPECT_EQ(translations.at(1),
              (nlohmann::json{{"file", missing},
                              {"loaded", false},
                              {"reason", "No such file or directory"},
                              {"checked", false},
                              {"findings", nlohmann::json::array()},
                              {"issues", 0},
                              {"status", 2}}));
}
