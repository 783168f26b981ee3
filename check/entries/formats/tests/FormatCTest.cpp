// c-format: C's printf directives, each row's expectation as msgfmt -c
// (GNU gettext 0.21) has it.

#include "FormatCases.h"

namespace formats::cases {

const TFormatTable CTable{
    "c",
    {
        {"no directive at all", true, "plain text"},
        {"%d of %s, 100%%", true, "unnumbered directives and a literal percent"},
        {"%2$s %1$d", true, "numbered directives"},
        {"%1$*2$.*3$f", true, "numbered width and precision"},
        {"%*.*f", true, "unnumbered width and precision"},
        {"%-+ #0'5.2f", true, "every flag of an identifier"},
        {"%hhd %hd %ld %lld %Ld %qd %jd %zd %Zd %td", true, "every integer size"},
        {"%e %E %f %F %g %G %a %A %Lf", true, "floating point conversions"},
        {"%c %lc %C %s %ls %S %p %n %hn", true, "characters, strings, pointers and counts"},
        {"%<PRId64> %<PRIuLEAST8> %<PRIxFAST32> %<PRIXMAX> %<PRIoPTR>", true, "<inttypes.h> macros"},
        {"%5<PRId64>", true, "a macro after a width"},
        {"%m and %5%", true, "%m and a % with a width take nothing"},
        {"%d %m %1$%", true, "%m and %N$% count as neither numbered nor unnumbered"},
        {"%1$d %1$d", true, "a position used twice with one type"},
        {"%1$*1$d", true, "a width from the position of the value, both int"},
        {"%Id", false, "the I flag is for translators only"},
        {"%Id", true, "the I flag in a translation", true},
        {"%I5d and %I%", true, "the I flag with a width and on %%", true},
        {"%", false, "ends in a directive"},
        {"%5.", false, "ends after a precision's dot"},
        {"%ll", false, "ends after a size"},
        {"%y", false, "unknown conversion"},
        {"%@", false, "%@ is Objective-C's"},
        {"%hhhd", false, "no such size in C (msgfmt 0.21 takes any run of size letters)"},
        {"%s %1$s", false, "numbered and unnumbered mixed"},
        {"%1$*d", false, "a numbered directive with an unnumbered width"},
        {"%.*2$s %1$d", false, "an unnumbered directive with a numbered precision"},
        {"%2$s", false, "position 1 skipped"},
        {"%0$s", false, "no position 0"},
        {"%1$s %1$d", false, "a position with two types"},
        {"%1$*1$s", false, "a position as width and string"},
        {"%<PRId64", false, "a macro not closed"},
        {"%<PRId128>", false, "no 128-bit macro"},
        {"%<PRIdFAST>", false, "a macro without its width"},
        {"%<PRIs64>", false, "a macro of no integer conversion"},
        {"%<foo>", false, "no macro at all"},
        {"%l<PRId64>", false, "a size before a macro"},
        {"%99999999999$d", false, "a position beyond any argument list"},
    },
    {
        {"%s of %d", "%s von %d", TFormatFault::None, "the same directives"},
        {"%s of %d", "%2$d von %1$s", TFormatFault::None, "reordered with positions"},
        {"%1$s of %2$d", "%s von %d", TFormatFault::None, "a numbered identifier, an unnumbered form"},
        {"%5.2f %-8s %ld%%", "%.3f %s %ld %%", TFormatFault::None, "width, precision and flags may change"},
        {"%d", "%i", TFormatFault::None, "d and i are one type"},
        {"%u", "%x", TFormatFault::None, "u, o, x and X are one type"},
        {"%d", "%u", TFormatFault::Differ, "signed and unsigned"},
        {"%d", "%Id", TFormatFault::None, "the translator's I flag"},
        {"%Ld of %qd", "%lld von %lld", TFormatFault::None, "L and q read as ll"},
        {"%zu", "%Zu", TFormatFault::None, "Z reads as z"},
        {"%Lf", "%llf", TFormatFault::None, "ll is long double's too"},
        {"%lf", "%f", TFormatFault::None, "l is ignored for a double"},
        {"%Lf", "%f", TFormatFault::Differ, "long double given as a double"},
        {"%ld", "%d", TFormatFault::Differ, "long given as int"},
        {"%hd", "%hhd", TFormatFault::Differ, "short given as char"},
        {"%zd", "%td", TFormatFault::Differ, "size_t given as ptrdiff_t"},
        {"%jd", "%lld", TFormatFault::Differ, "intmax_t given as long long"},
        {"%zu files", "%s Dateien", TFormatFault::Differ, "size_t given as a string"},
        {"%lc", "%C", TFormatFault::None, "%lc and %C are one type"},
        {"%ls", "%S", TFormatFault::None, "%ls and %S are one type"},
        {"%Lc", "%lc", TFormatFault::None, "a long character for any long size"},
        {"%c", "%lc", TFormatFault::Differ, "char given as a wide character"},
        {"%s", "%ls", TFormatFault::Differ, "string given as a wide string"},
        {"%hs", "%s", TFormatFault::None, "h is ignored for a string"},
        {"%hp", "%p", TFormatFault::None, "sizes are ignored for a pointer"},
        {"%n", "%hn", TFormatFault::Differ, "a count's size kept"},
        {"%<PRId64>", "%<PRIi64>", TFormatFault::None, "the same macro size"},
        {"%<PRIu32>", "%<PRIX32>", TFormatFault::None, "the same macro size, unsigned"},
        {"%<PRIdMAX>", "%jd", TFormatFault::None, "PRIdMAX is intmax_t"},
        {"%<PRId64>", "%lld", TFormatFault::Differ, "a macro's size is no other size"},
        {"%<PRIdFAST8>", "%<PRIdLEAST8>", TFormatFault::Differ, "each macro its own size"},
        {"%<PRId64>", "%<PRIu64>", TFormatFault::Differ, "a macro's signedness kept"},
        {"%*d", "%d %d", TFormatFault::None, "a width takes an int"},
        {"%1$*2$d", "%2$d %1$d", TFormatFault::None, "a numbered width"},
        {"%s %s", "%2$s", TFormatFault::Invalid, "a form that skips position 1"},
        {"%d", "%y", TFormatFault::Invalid, "a form with an unknown conversion"},
        {"%d", "%", TFormatFault::Invalid, "a form that ends in a directive"},
        {"%d", "%Id %s %1$s", TFormatFault::Invalid, "a form that mixes numbered and unnumbered"},
        {"%s", "%m %s", TFormatFault::None, "%m takes nothing"},
        {"%d", "%5%", TFormatFault::Differ, "%5% takes nothing"},
        {"%d %n", "%d", TFormatFault::Differ, "%n takes an argument"},
        {"%d", "%d %d", TFormatFault::Differ, "an argument added"},
        {"%s %d", "%s", TFormatFault::Differ, "an argument left out"},
        {"%s of %d", "%2$s von %1$d", TFormatFault::Differ, "types swapped in reordering"},
        {"%Id", "%s", TFormatFault::None, "an identifier that is no format string holds nothing"},
        {"%y", "%d", TFormatFault::None, "an identifier with an unknown conversion holds nothing"},
        {"%s %d", "%s", TFormatFault::None, "the count left out of a form for one count", true},
        {"%d %d", "%d", TFormatFault::None, "the last of two counts left out", true},
        {"%1$s %2$d", "%1$s", TFormatFault::None, "a numbered count left out", true},
        {"%d %s", "%s", TFormatFault::Differ, "only the last argument may be left out", true},
        {"%1$d %2$s", "%2$s", TFormatFault::Invalid, "a form that skips position 1", true},
        {"%s %s", "%s", TFormatFault::Differ, "a string is no count (msgfmt 0.21 lets any last argument go)", true},
        {"%s %f", "%s", TFormatFault::Differ, "a double is no count (msgfmt 0.21 lets any last argument go)", true},
        {"%s %n", "%s", TFormatFault::Differ, "a pointer is no count (msgfmt 0.21 lets any last argument go)", true},
        {"%s %d %d", "%s", TFormatFault::Differ, "only one argument may be left out (msgfmt 0.21 lets several go)",
         true},
        {"%s %d", "%s %d", TFormatFault::None, "a form for one count that keeps the count", true},
    },
};

} // namespace formats::cases

#include "FormatUnits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace formats;

// Megabytes of directives, valid or crafted to be cut short, are read in
// one pass.
TEST(CFormat, LongTextsAreReadInOnePass)
{
    const std::string many = [] {
        std::string text;
        for (int i = 0; i < 200000; ++i)
            text += "%d %s ";
        return text;
    }();
    const auto directives = CFormat().Parse(many, false);
    ASSERT_NE(directives, nullptr);
    EXPECT_EQ(CFormat().Compare(*directives, *directives, false), TFormatFault::None);
    for (const char* unit : {"%<", "%1$", "%*", "%.", "%%%", "%<PRId64>"}) {
        std::string text;
        while (text.size() < 2000000)
            text += unit;
        (void)CFormat().Parse(text, true);
        (void)ObjCFormat().Parse(text, true);
    }
}

} // namespace
