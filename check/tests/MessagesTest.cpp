// Messages: how a literal becomes the text the user reads. Without a
// translation every text stays as written; with the catalogues of the build
// tree (German, and a Polish test catalogue with three plural forms and
// arguments in another order) the looked-up text is filled in, the arguments
// never read as a format.

#include "Kivi18n.h"
#include "Messages.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The variables gettext reads, set for one case; unset where empty.
struct TLanguageEnv {
    const char* Language = "";
    const char* All = "";
    const char* Messages = "";
    const char* Lang = "";
    const char* Collate = "";
};

void setVariable(const char* name, const char* value)
{
    if (*value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

// Sets the environment and turns translation on from it, as a program does
// at start.
std::string setupTranslation(const TLanguageEnv& env, const std::string& localeDir)
{
    setVariable("LANGUAGE", env.Language);
    setVariable("LC_ALL", env.All);
    setVariable("LC_MESSAGES", env.Messages);
    setVariable("LANG", env.Lang);
    setVariable("LC_COLLATE", env.Collate);
    std::setlocale(LC_ALL, "C"); // as a program starts
    return KivSetupTranslation(localeDir);
}

bool germanLocaleExists()
{
    const bool exists = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    std::setlocale(LC_ALL, "C");
    return exists;
}

#define REQUIRE_GERMAN_LOCALE()                                                                                        \
    ASSERT_TRUE(germanLocaleExists()) << "the locale de_DE.UTF-8 is missing: generate it (tools/dev test does)"

} // namespace

TEST(Messages, FillsConversionsFromTheArgumentsOnly)
{
    struct TCase {
        const wchar_t* Literal;
        std::vector<TMessageArg> Args;
        std::string Expected;
    };
    const std::vector<TCase> cases = {
        {L"Unable to load: %s", {std::string_view("a%sb%%c%1$s")}, "Unable to load: a%sb%%c%1$s"},
        {L"Found %d issue(s)", {std::int64_t(-7)}, "Found -7 issue(s)"},
        {L"100%% of %s", {std::string_view("x")}, "100% of x"},
        {L"%s and %s", {std::string_view("one")}, "one and %s"},
        {L"%q %", {}, "%q %"},
        {L"%2$s, then %1$s, then %s", {std::string_view("a"), std::string_view("b")}, "b, then a, then a"},
        {L"%3$s %0$s %1$", {std::string_view("a"), std::string_view("b")}, "%3$s %0$s %1$"},
        {L"%99999999999999999999$s", {std::string_view("a")}, "%99999999999999999999$s"},
        {L"Caf\u00e9 \u2026 \U0001F600", {}, "Caf\xc3\xa9 \xe2\x80\xa6 \xf0\x9f\x98\x80"},
    };
    for (const auto& c : cases) {
        // Made at once, and prepared once to be filled.
        const TUIFormat prepared(TranslateUIText(c.Literal));
        std::string text;
        std::string filled;
        switch (c.Args.size()) {
        case 0:
            text = FormatUIText(c.Literal);
            filled = prepared.Fill({});
            break;
        case 1:
            text = FormatUIText(c.Literal, {c.Args[0]});
            filled = prepared.Fill({c.Args[0]});
            break;
        default:
            text = FormatUIText(c.Literal, {c.Args[0], c.Args[1]});
            filled = prepared.Fill({c.Args[0], c.Args[1]});
            break;
        }
        EXPECT_EQ(text, c.Expected) << WideToSystemText(c.Literal);
        EXPECT_EQ(filled, c.Expected) << WideToSystemText(c.Literal);
    }
}

TEST(Messages, Utf8ConversionsMarkWhatTheyCannotCarry)
{
    struct TCase {
        std::string Bytes;
        std::wstring Wide;
    };
    const std::vector<TCase> cases = {
        {"plain", L"plain"},
        {"\xc3\x9c"
         "bersetzung \xe2\x80\x9e\xe2\x80\x9c \xf0\x9f\x98\x80",
         L"\u00dcbersetzung \u201e\u201c \U0001F600"},
        {"\xff", L"\ufffd"},                               // no lead byte
        {"\xc3", L"\ufffd"},                               // cut short
        {"\xc0\xaf", L"\ufffd\ufffd"},                     // overlong
        {"\xed\xa0\x80", L"\ufffd\ufffd\ufffd"},           // a surrogate
        {"\xf4\x90\x80\x80", L"\ufffd\ufffd\ufffd\ufffd"}, // past U+10FFFF
        {"a\xe2\x80"
         "b",
         L"a\ufffd\ufffd"
         "b"}, // a continuation missing
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemTextToWide(c.Bytes), c.Wide) << c.Bytes;
    for (const auto& c : {cases[0], cases[1]})
        EXPECT_EQ(WideToSystemText(c.Wide), c.Bytes);
}

TEST(Messages, WithoutTranslationTextsStayAsWritten)
{
    // No set-up at all, as in the engine's own tests and tools.
    EXPECT_EQ(TranslateUIText(L"Finished."), L"Finished.");
    EXPECT_EQ(TranslateUIText(L""), L"");
    EXPECT_EQ(FormatUIPlural(L"%d file", L"%d files", 1, {std::int64_t(1)}), "1 file");
    EXPECT_EQ(FormatUIPlural(L"%d file", L"%d files", 0, {std::int64_t(0)}), "0 files");
    EXPECT_EQ(FormatUIPlural(L"%d file", L"%d files", -1, {std::int64_t(-1)}), "-1 files");
}

TEST(Messages, CLocaleAndMissingCataloguesKeepTheTexts)
{
    REQUIRE_GERMAN_LOCALE();
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / "polyvet-no-catalogues";
    std::filesystem::create_directories(empty);
    struct TCase {
        const char* What;
        TLanguageEnv Env;
        std::string LocaleDir;
    };
    const std::vector<TCase> cases = {
        {"C.UTF-8, whatever LANGUAGE says", {"de", "", "", "C.UTF-8"}, POLYVET_BUILD_LOCALEDIR},
        {"LC_ALL=C over a German LANG", {"de", "C", "", "de_DE.UTF-8"}, POLYVET_BUILD_LOCALEDIR},
        {"POSIX", {"de", "", "", "POSIX"}, POLYVET_BUILD_LOCALEDIR},
        {"no locale variable at all", {"de", "", "", ""}, POLYVET_BUILD_LOCALEDIR},
        {"a language without a catalogue", {"fr", "", "", "de_DE.UTF-8"}, POLYVET_BUILD_LOCALEDIR},
        {"no catalogue in the folder", {"", "", "", "de_DE.UTF-8"}, empty.string()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(setupTranslation(c.Env, c.LocaleDir), "") << c.What;
        EXPECT_EQ(FormatUIText(L"Unable to load: %s", {std::string_view("x")}), "Unable to load: x") << c.What;
        EXPECT_EQ(FormatUIPlural(L"Found %d issue(s)", L"Found %d issue(s)", 2, {std::int64_t(2)}), "Found 2 issue(s)")
            << c.What;
    }
    std::filesystem::remove(empty);
}

TEST(Messages, GermanFromTheBuildTree)
{
    REQUIRE_GERMAN_LOCALE();
    // Each of gettext's variables names the language; LANGUAGE comes first.
    // A collation locale that glibc lacks (ICU has it) costs nothing.
    for (const TLanguageEnv& env :
         {TLanguageEnv{"", "", "", "de_DE.UTF-8"}, TLanguageEnv{"", "", "de_DE.UTF-8", ""},
          TLanguageEnv{"", "de_DE.UTF-8", "", "C.UTF-8"}, TLanguageEnv{"fr:de", "", "", "de_DE.UTF-8"},
          TLanguageEnv{"", "", "", "de_DE.UTF-8", "tr_TR.UTF-8@none"}}) {
        ASSERT_EQ(setupTranslation(env, POLYVET_BUILD_LOCALEDIR), "de");
        EXPECT_EQ(FormatUIText(L"Finished."), "Fertig.");
        // A catalogue line goes in byte for byte, percent signs and all.
        EXPECT_EQ(FormatUIText(L"Unable to load: %s", {std::string_view("%s\xff.po")}),
                  "Laden nicht m\xc3\xb6glich: %s\xff.po");
        EXPECT_EQ(FormatUIPlural(L"Found %d issue(s)", L"Found %d issue(s)", 1, {std::int64_t(1)}),
                  "1 Problem gefunden");
        EXPECT_EQ(FormatUIPlural(L"Found %d issue(s)", L"Found %d issue(s)", 12, {std::int64_t(12)}),
                  "12 Probleme gefunden");
        // Not in the catalogue: as written. The empty text is no key (it
        // would give the catalogue's header).
        EXPECT_EQ(FormatUIText(L"Not a message of ours"), "Not a message of ours");
        EXPECT_EQ(TranslateUIText(L""), L"");
    }
}

TEST(Messages, ALocaleSetByTheCallerIsKept)
{
    REQUIRE_GERMAN_LOCALE();
    // As a QApplication leaves it: the caller's locale counts, not the
    // variables...
    ::setenv("LANG", "C.UTF-8", 1);
    ::unsetenv("LANGUAGE");
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ASSERT_TRUE(std::setlocale(LC_ALL, "de_DE.UTF-8"));
    EXPECT_EQ(KivSetupTranslation(POLYVET_BUILD_LOCALEDIR, TKivLocaleSetting::AlreadySet), "de");
    EXPECT_EQ(FormatUIText(L"Finished."), "Fertig.");
    // ...unless it fell back to C because one variable named a locale that
    // does not exist: then the messages' category is taken from them.
    ::setenv("LANG", "de_DE.UTF-8", 1);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(KivSetupTranslation(POLYVET_BUILD_LOCALEDIR, TKivLocaleSetting::AlreadySet), "de");
    EXPECT_EQ(FormatUIText(L"Finished."), "Fertig.");
}

TEST(Messages, PluralFormsAndArgumentOrderOfTheLanguage)
{
    REQUIRE_GERMAN_LOCALE();
    ASSERT_EQ(setupTranslation({"pl", "", "", "de_DE.UTF-8"}, POLYVET_TEST_LOCALEDIR), "pl");
    const std::vector<std::pair<std::int64_t, std::string>> counts = {{1, "Znaleziono 1 problem"},
                                                                      {2, "Znaleziono 2 problemy"},
                                                                      {5, "Znaleziono 5 problem\xc3\xb3w"},
                                                                      {22, "Znaleziono 22 problemy"},
                                                                      {112, "Znaleziono 112 problem\xc3\xb3w"},
                                                                      {2147483647,
                                                                       "Znaleziono 2147483647 problem\xc3\xb3w"}};
    for (const auto& [count, expected] : counts)
        EXPECT_EQ(FormatUIPlural(L"Found %d issue(s)", L"Found %d issue(s)", count, {count}), expected) << count;
    EXPECT_EQ(FormatUIText(L"Cannot open file \"%s\". %s", {std::string_view("a%1$s.po"), std::string_view("Gone")}),
              "Gone: nie mo\xc5\xbcna otworzy\xc4\x87 pliku \xe2\x80\x9e"
              "a%1$s.po\xe2\x80\x9d.");
    // Texts this catalogue lacks stay English; they never fall back to
    // another language's catalogue.
    EXPECT_EQ(FormatUIText(L"Finished."), "Finished.");
}
