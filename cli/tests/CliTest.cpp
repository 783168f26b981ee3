// polyvet-check as scripts call it.

#include "CliRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

class Cli : public ::testing::Test
{
protected:
    Cli()
    {
        std::random_device random;
        FDir = std::filesystem::temp_directory_path() / ("polyvet-cli-" + std::to_string(random()));
        std::filesystem::create_directories(FDir);
    }
    ~Cli() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(FDir, ignored);
    }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(FDir / name, std::ios::binary) << bytes;
        return (FDir / name).string();
    }

    static TCliRun Run(const std::vector<std::string>& args) { return runCli(args); }

    std::filesystem::path FDir;
};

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
        {{}, "two catalogue files are needed"},
        {{"a.po"}, "two catalogue files are needed"},
        {{"a.po", "b.po", "c.po"}, "too many arguments"},
        {{"--mode", "3", "a.po", "b.po"}, "unknown mode '3'"},
        {{"--mode=", "a.po", "b.po"}, "unknown mode ''"},
        {{"a.po", "b.po", "-m"}, "option '-m' needs a mode"},
        {{"--verbose", "a.po", "b.po"}, "unknown option '--verbose'"},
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
    EXPECT_NE(help.Out.find("Usage: polyvet-check [--mode MODE] ORIGINAL TRANSLATED"), std::string::npos);
    EXPECT_NE(help.Out.find("Exit status"), std::string::npos);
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
