#include "FormatCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <ostream>
#include <string>

using namespace formats;
using namespace formats::cases;

namespace {

const TFormatTable* const tables[] = {
    &CTable,          &ObjCTable,   &CxxTable,          &PythonTable,  &PythonBraceTable, &JavaTable,
    &JavaPrintfTable, &CSharpTable, &JavaScriptTable,   &SchemeTable,  &LispTable,        &ElispTable,
    &LibrepTable,     &RustTable,   &GoTable,           &RubyTable,    &ShTable,          &ShPrintfTable,
    &AwkTable,        &LuaTable,    &ObjectPascalTable, &Modula2Table, &DTable,           &OCamlTable,
    &SmalltalkTable,  &QtTable,     &QtPluralTable,     &KdeTable,     &KdeKuitTable,     &BoostTable,
    &TclTable,        &PerlTable,   &PerlBraceTable,    &PhpTable,     &GccInternalTable, &GfcInternalTable,
    &YcpTable,
};

// The format flags of gettext's manual, "The Format of PO Files".
constexpr std::string_view manualLanguages[] = {"c",
                                                "objc",
                                                "c++",
                                                "python",
                                                "python-brace",
                                                "java",
                                                "java-printf",
                                                "csharp",
                                                "javascript",
                                                "scheme",
                                                "lisp",
                                                "elisp",
                                                "librep",
                                                "rust",
                                                "go",
                                                "ruby",
                                                "sh",
                                                "sh-printf",
                                                "awk",
                                                "lua",
                                                "object-pascal",
                                                "modula2",
                                                "d",
                                                "ocaml",
                                                "smalltalk",
                                                "qt",
                                                "qt-plural",
                                                "kde",
                                                "kde-kuit",
                                                "boost",
                                                "tcl",
                                                "perl",
                                                "perl-brace",
                                                "php",
                                                "gcc-internal",
                                                "gfc-internal",
                                                "ycp"};

} // namespace

std::span<const TFormatTable* const> formats::cases::AllTables()
{
    return tables;
}

TEST(FormatLanguages, EveryLanguageOfTheManualHasAUnitAndATable)
{
    ASSERT_EQ(FormatLanguages().size(), std::size(manualLanguages));
    for (std::size_t i = 0; i < std::size(manualLanguages); ++i) {
        const std::string_view name = manualLanguages[i];
        const TFormatLanguage* language = FindFormatLanguage(name);
        ASSERT_NE(language, nullptr) << name;
        EXPECT_EQ(language->Name(), name);
        EXPECT_EQ(FormatLanguages()[i], language) << name;
        const auto table = std::find_if(std::begin(tables), std::end(tables),
                                        [&](const TFormatTable* t) { return t->Language == name; });
        ASSERT_NE(table, std::end(tables)) << name;
        EXPECT_FALSE((*table)->Texts.empty()) << name;
        EXPECT_FALSE((*table)->Pairs.empty()) << name;
    }
    // Names beside the languages' own, before, after and between them.
    for (const std::string_view name : {"klingon", "", "a", "zz", "c+", "c++x", "pytho", "python-", "python-brac",
                                        "python-bracex", "qt-plurals", "C", "yc", "ycpx", "kde-kuit-"})
        EXPECT_EQ(FindFormatLanguage(name), nullptr) << name;
}

class FormatTable : public testing::TestWithParam<const TFormatTable*>
{};

TEST_P(FormatTable, TextsAreReadAsTheLanguageReadsThem)
{
    const TFormatTable& table = *GetParam();
    const TFormatLanguage* language = FindFormatLanguage(table.Language);
    ASSERT_NE(language, nullptr);
    for (const auto& row : table.Texts)
        EXPECT_EQ(language->Parse(row.Text, row.AsTranslation) != nullptr, row.Valid)
            << table.Language << ": \"" << row.Text << "\": " << row.Why;
}

TEST_P(FormatTable, FormsAreHeldToTheirIdentifiers)
{
    const TFormatTable& table = *GetParam();
    const TFormatLanguage* language = FindFormatLanguage(table.Language);
    ASSERT_NE(language, nullptr);
    for (const auto& row : table.Pairs)
        EXPECT_EQ(CheckFormat(*language, row.Identifier, row.Form, row.MayOmitCount), row.Expected)
            << table.Language << ": \"" << row.Identifier << "\" / \"" << row.Form << "\""
            << (row.MayOmitCount ? " (may omit the count)" : "") << ": " << row.Why;
}

// ParseInto reads as Parse does, into room that the reading of another
// text left, of this language or of another: the same texts are valid, and
// what it reads compares as Parse's reading does, with that and with itself.
TEST_P(FormatTable, ReadingIntoTheRoomOfAnotherReadingIsReadingAnew)
{
    const TFormatTable& table = *GetParam();
    const TFormatLanguage* language = FindFormatLanguage(table.Language);
    ASSERT_NE(language, nullptr);
    const TFormatLanguage& other = *FindFormatLanguage(table.Language == "c" ? "python" : "c");
    std::unique_ptr<TDirectives> identifierRoom;
    std::unique_ptr<TDirectives> formRoom;
    other.ParseInto("%s and %d", false, identifierRoom);
    auto readBoth = [&](std::string_view text, bool translation, std::unique_ptr<TDirectives>& room) {
        auto plain = language->Parse(text, translation);
        const bool valid = language->ParseInto(text, translation, room);
        EXPECT_EQ(valid, plain != nullptr) << table.Language << ": \"" << text << "\"";
        if (valid && plain) {
            EXPECT_EQ(language->Compare(*plain, *room, false), TFormatFault::None) << text;
            EXPECT_EQ(language->Compare(*room, *plain, false), TFormatFault::None) << text;
        }
        return plain;
    };
    for (const auto& row : table.Texts)
        readBoth(row.Text, row.AsTranslation, formRoom);
    for (std::size_t i = 0; i < table.Pairs.size(); ++i) {
        const auto& row = table.Pairs[i];
        if (i % 3 == 2)
            other.ParseInto(row.Form, true, formRoom);
        const auto identifier = readBoth(row.Identifier, false, identifierRoom);
        const auto form = readBoth(row.Form, true, formRoom);
        if (identifier && form) {
            EXPECT_EQ(language->Compare(*identifierRoom, *formRoom, row.MayOmitCount),
                      language->Compare(*identifier, *form, row.MayOmitCount))
                << table.Language << ": \"" << row.Identifier << "\" / \"" << row.Form << "\"";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, FormatTable, testing::ValuesIn(tables),
                         [](const testing::TestParamInfo<const TFormatTable*>& param) {
                             std::string name(param.param->Language);
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return name;
                         });
