// Runs the polyvet-check executable as a script would.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct TRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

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

    TRun Run(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{POLYVET_CHECK_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> pointers;
        for (auto& arg : argv)
            pointers.push_back(arg.data());
        pointers.push_back(nullptr);

        const auto outPath = FDir / "stdout", errPath = FDir / "stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        TRun run;
        if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        run.Out = readFile(outPath);
        run.Err = readFile(errPath);
        return run;
    }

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
        {{examples + "/default.po", examples + "/de.po"}, 1,
         header + "Parameters different for: msgid \"Saved %s (%d bytes)\"\n"
                  "No translation found for: msgid \"Quit\"\n\nFinished.\nFound 2 issue(s)\n"},
        {{"--mode", "printf", examples + "/default.po", examples + "/de.po"}, 1,
         header + "Parameters different for: msgid \"Copied %1 of %2 files\"\n"
                  "Parameters different for: msgid \"Saved %s (%d bytes)\"\n"
                  "No translation found for: msgid \"Quit\"\n\nFinished.\nFound 3 issue(s)\n"},
        {{"-m0", examples + "/default.po", examples + "/de.po"}, 1,
         header + "No translation found for: msgid \"Quit\"\n\nFinished.\nFound 1 issue(s)\n"},
        {{"", clean}, 2, "Loading original...\nUnable to load: \nLoading translation...\n"},
    };
    for (const auto& c : cases) {
        const TRun run = Run(c.Args);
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
        {{}, 0}, {{"-m", "1"}, 0}, {{"--mode=numbered"}, 0}, {{"--mode", "2"}, 1},
        {{"-m2"}, 1}, {{"--mode=printf"}, 1}, {{"-m", "none"}, 0}, {{"--mode=0"}, 0},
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
    const TRun run = Run({"--", original, translation});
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
        const TRun run = Run(c.Args);
        EXPECT_EQ(run.Status, 2) << c.Message;
        EXPECT_EQ(run.Out, "") << c.Message;
        EXPECT_NE(run.Err.find("polyvet-check: " + c.Message + "\n"), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find("Usage: polyvet-check"), std::string::npos) << run.Err;
    }
}

TEST_F(Cli, HelpAndVersion)
{
    const TRun help = Run({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("Usage: polyvet-check [--mode MODE] ORIGINAL TRANSLATED"), std::string::npos);
    EXPECT_NE(help.Out.find("Exit status"), std::string::npos);
    const TRun version = Run({"--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out.rfind("polyvet-check ", 0), 0u);
}
