#include "FormatCases.h"

namespace formats::cases {

const TFormatTable PhpTable{
    "php",
    {
        {"no directive at all", true, "plain text"},
        {"100%% done", true, "%% is a percent sign"},
        {"%1$s %2$d %s", true, "positions and unnumbered ones mix"},
        {"%'*10s|%-5d|% d|%05.2f|%ld", true, "padding, flags, width, precision, ignored l"},
        {"%b %c %d %e %f %o %s %u %x %X", true, "every conversion gettext 0.21 knows"},
        {"%E %F %g %G %h %H", true, "PHP's other float conversions (gettext 0.21 rejects them)"},
        {"%+d", true, "the sign flag of PHP (gettext 0.21 rejects it)"},
        {"%'ab", true, "the padding character may be any, even a conversion letter"},
        {"50%", false, "a lone percent sign at the end"},
        {"%'", false, "ends after the padding flag"},
        {"%1$", false, "ends after the position"},
        {"%y", false, "no such conversion"},
        {"%*d", false, "no '*' width"},
        {"%.s", false, "a precision needs digits"},
        {"%5%", false, "a percent sign takes no width"},
        {"%0$s", false, "positions count from 1"},
        {"%s %1$d", false, "argument 1 read as a string and as an integer"},
        {"%y", false, "no such conversion, in a translation too", true},
    },
    {
        {"%s of %d", "%s von %d", TFormatFault::None, "the same arguments"},
        {"%1$s %2$d", "%2$d %1$s", TFormatFault::None, "reordered by position"},
        {"%s %d", "%2$d %1$s", TFormatFault::None, "unnumbered identifier, numbered form"},
        {"%1$s %1$s", "%s", TFormatFault::None, "an argument may be used once or twice"},
        {"%d", "%x", TFormatFault::None, "integer conversions are alike"},
        {"%e", "%f", TFormatFault::None, "float conversions are alike"},
        {"%s %d", "%d %s", TFormatFault::Differ, "unnumbered arguments swapped"},
        {"%d", "%s", TFormatFault::Differ, "integer against string"},
        {"%c", "%d", TFormatFault::Differ, "character against integer"},
        {"%d", "%e", TFormatFault::Differ, "integer against float"},
        {"%1$d %2$d", "%1$d", TFormatFault::Differ, "argument 2 left out"},
        {"x", "%s", TFormatFault::Differ, "an argument the identifier does not pass"},
        {"%2$s", "%1$s", TFormatFault::Differ, "another position"},
        {"%d", "50%", TFormatFault::Invalid, "the form is no format string"},
        {"50%", "%d", TFormatFault::None, "an identifier that is no format string holds nothing"},
        {"%1$d %2$d", "%2$d", TFormatFault::None, "a count's form may leave out one integer, here the first", true},
        {"%s %d", "%s", TFormatFault::None, "a count's form may leave out the count", true},
        {"%d", "one", TFormatFault::None, "a count's form without the count", true},
        {"%d %s", "%s", TFormatFault::Differ, "unnumbered: only the last can be left out", true},
        {"%1$d %2$d", "x", TFormatFault::Differ,
         "only one argument may be left out (gettext 0.21 lets a form leave out any)", true},
        {"%1$s %2$d", "%2$d", TFormatFault::Differ, "a string is no count (gettext 0.21 lets it go)", true},
    },
};

} // namespace formats::cases

#include <gtest/gtest.h>

#include <string>

namespace {

// Each printf-like language of this group reads megabytes of crafted
// directives, unterminated or not, without failing (a reader that slowed
// down with the text's length would run into the test's time-out; the
// benchmarks say how fast).
TEST(FormatPrintfLike, CraftedTextsAreReadWithoutFailing)
{
    const std::string_view languages[] = {"php", "ruby", "perl", "java-printf", "object-pascal", "boost", "ocaml"};
    const std::string_view pieces[] = {"%",
                                       "%%",
                                       "%1$",
                                       "%<",
                                       "%<a>s",
                                       "%{",
                                       "%{a}",
                                       "%|",
                                       "%||",
                                       "%*v",
                                       "%*",
                                       "%(",
                                       "%)",
                                       "%s",
                                       "%1$s",
                                       "%d%<d",
                                       "%9999999999999$d",
                                       "%*:*.*d"};
    for (const std::string_view name : languages) {
        const formats::TFormatLanguage* language = formats::FindFormatLanguage(name);
        ASSERT_NE(language, nullptr) << name;
        for (const std::string_view piece : pieces) {
            std::string text;
            while (text.size() < 2000000)
                text += piece;
            for (const bool translation : {false, true}) {
                const auto directives = language->Parse(text, translation);
                if (directives)
                    language->Compare(*directives, *directives, translation);
            }
        }
    }
}

} // namespace
