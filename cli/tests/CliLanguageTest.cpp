// polyvet-check speaks the language that the environment names, with the
// catalogues of the build tree beside it; under the C locale, and where it
// finds no catalogue, every byte is as in English.

#include "CliRunner.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string examples = POLYVET_EXAMPLES;

// Sets the variables gettext reads for the life of the object (unset where
// empty), and restores what was there before.
class TLanguageEnv
{
public:
    TLanguageEnv(const char* language, const char* all, const char* lang)
    {
        Set("LANGUAGE", language);
        Set("LC_ALL", all);
        Set("LC_MESSAGES", "");
        Set("LANG", lang);
    }
    ~TLanguageEnv()
    {
        for (const auto& [name, value, had] : FSaved)
            had ? ::setenv(name.c_str(), value.c_str(), 1) : ::unsetenv(name.c_str());
    }
    TLanguageEnv(const TLanguageEnv&) = delete;
    TLanguageEnv& operator=(const TLanguageEnv&) = delete;

private:
    struct TSaved {
        std::string Name;
        std::string Value;
        bool Had;
    };

    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        FSaved.push_back({name, old ? old : "", old != nullptr});
        *value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }

    std::vector<TSaved> FSaved;
};

bool germanLocaleExists()
{
    const bool exists = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    std::setlocale(LC_ALL, "C");
    return exists;
}

class CliLanguage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(germanLocaleExists()) << "the locale de_DE.UTF-8 is missing: generate it (tools/dev test does)";
    }
};

// The sample pair's English report, and the run's other outputs.
struct TOutputs {
    TCliRun Report;
    TCliRun UsageError;
    TCliRun Help;
};

TOutputs runAll(const std::string& program = POLYVET_CHECK_EXE)
{
    return {runCli({examples + "/default.po", examples + "/de.po"}, program), runCli({"--mode", "7", "a"}, program),
            runCli({"--help"}, program)};
}

} // namespace

TEST_F(CliLanguage, GermanReportMessagesAndHelp)
{
    const TLanguageEnv german("", "", "de_DE.UTF-8");
    const TOutputs run = runAll();
    EXPECT_EQ(run.Report.Status, 1);
    EXPECT_EQ(run.Report.Out,
              "Original wird geladen \xe2\x80\xa6\n"
              "\xc3\x9c"
              "bersetzung wird geladen \xe2\x80\xa6\n"
              "\xc3\x9c"
              "bersetzung wird gepr\xc3\xbc"
              "ft \xe2\x80\xa6\n"
              "\n"
              "Parameter weichen ab bei: msgid \"Saved %s (%d bytes)\"\n"
              "Keine \xc3\x9c"
              "bersetzung gefunden f\xc3\xbcr: msgid \"Quit\"\n"
              "\n"
              "Fertig.\n"
              "2 Probleme gefunden\n");
    EXPECT_EQ(run.UsageError.Status, 2);
    EXPECT_EQ(run.UsageError.Err,
              "polyvet-check: unbekannter Modus \xe2\x80\x9e"
              "7\xe2\x80\x9c\n"
              "Aufruf: polyvet-check [OPTIONEN] ORIGINAL \xc3\x9c"
              "BERSETZUNG...\n"
              "\xe2\x80\x9epolyvet-check --help\xe2\x80\x9c gibt weitere Informationen aus.\n");
    EXPECT_EQ(run.Help.Status, 0);
    EXPECT_EQ(run.Help.Out.rfind("Aufruf: polyvet-check", 0), 0u) << run.Help.Out;
    EXPECT_NE(run.Help.Out.find("LC_ALL=C setzen"), std::string::npos) << run.Help.Out;
}

TEST_F(CliLanguage, CLocaleKeepsEveryByteEnglish)
{
    TOutputs english;
    {
        const TLanguageEnv plain("", "", "");
        english = runAll();
    }
    ASSERT_EQ(english.Report.Out.rfind("Loading original...\n", 0), 0u) << english.Report.Out;
    ASSERT_NE(english.Help.Out.find("should set LC_ALL=C, or read --format=json"), std::string::npos)
        << english.Help.Out;
    struct TCase {
        const char* Language;
        const char* All;
        const char* Lang;
    };
    for (const TCase& c : {TCase{"de", "", "C.UTF-8"}, TCase{"de", "C", "de_DE.UTF-8"},
                           TCase{"de", "C.UTF-8", "de_DE.UTF-8"}, TCase{"fr", "", "de_DE.UTF-8"}}) {
        const TLanguageEnv env(c.Language, c.All, c.Lang);
        const TOutputs run = runAll();
        const std::string what = std::string("LANGUAGE=") + c.Language + " LC_ALL=" + c.All + " LANG=" + c.Lang;
        EXPECT_EQ(run.Report.Out, english.Report.Out) << what;
        EXPECT_EQ(run.Report.Status, english.Report.Status) << what;
        EXPECT_EQ(run.UsageError.Err, english.UsageError.Err) << what;
        EXPECT_EQ(run.Help.Out, english.Help.Out) << what;
    }
}

TEST_F(CliLanguage, NoCatalogueBesideTheProgramKeepsEnglish)
{
    if (std::filesystem::exists(std::filesystem::path(POLYVET_INSTALLED_LOCALEDIR) / "de/LC_MESSAGES/polyvet.mo"))
        GTEST_SKIP() << "Polyvet is installed with a German catalogue in " POLYVET_INSTALLED_LOCALEDIR;
    // A copy of the program in a folder of its own: no locale folder beside it.
    std::random_device random;
    const auto dir = std::filesystem::temp_directory_path() / ("polyvet-alone-" + std::to_string(random()));
    std::filesystem::create_directories(dir / "bin");
    const auto copy = dir / "bin/polyvet-check";
    std::filesystem::copy_file(POLYVET_CHECK_EXE, copy);

    TOutputs english;
    {
        const TLanguageEnv plain("", "", "");
        english = runAll();
    }
    const TLanguageEnv german("", "", "de_DE.UTF-8");
    const TOutputs alone = runAll(copy.string());
    EXPECT_EQ(alone.Report.Out, english.Report.Out);
    EXPECT_EQ(alone.UsageError.Err, english.UsageError.Err);
    EXPECT_EQ(alone.Help.Out, english.Help.Out);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
