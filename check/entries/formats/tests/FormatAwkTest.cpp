// awk-format: gawk's printf directives, each row's expectation as msgfmt -c
// (GNU gettext 0.21) has it.

#include "FormatCases.h"

namespace formats::cases {

const TFormatTable AwkTable{
    "awk",
    {
        {"%s has %d items, 100%%", true, "unnumbered directives and a literal percent"},
        {"%2$s %1$d", true, "numbered directives"},
        {"%2$s", true, "a position may be skipped"},
        {"%-+ #05.2f", true, "every flag"},
        {"%*.*f", true, "unnumbered width and precision"},
        {"%1$*2$.*3$f", true, "numbered width and precision"},
        {"%c %i %o %u %x %X %e %E %g %G", true, "every conversion"},
        {"%5%", true, "a % with a width takes nothing"},
        {"%ld", false, "no sizes"},
        {"%'d", false, "no ' flag"},
        {"%F", false, "no F conversion"},
        {"%a", false, "no a conversion"},
        {"%p", false, "no p conversion"},
        {"%s %1$s", false, "numbered and unnumbered mixed"},
        {"%*1$d", false, "an unnumbered directive with a numbered width"},
        {"%1$d %1$s", false, "a position with two types"},
        {"%0$d", false, "no position 0"},
        {"%", false, "ends in a directive"},
    },
    {
        {"%s has %d items", "%s hat %d Dinge", TFormatFault::None, "the same directives"},
        {"%s has %d items", "%2$d Dinge hat %1$s", TFormatFault::None, "reordered"},
        {"%d", "%i", TFormatFault::None, "d and i are one type"},
        {"%u", "%X", TFormatFault::None, "o, u, x and X are one type"},
        {"%e", "%g", TFormatFault::None, "e, f and g are one type"},
        {"%d", "%u", TFormatFault::Differ, "signed and unsigned"},
        {"%d", "%c", TFormatFault::Differ, "a number given as a character"},
        {"%s", "%d", TFormatFault::Differ, "a string given as a number"},
        {"%*d", "%d %d", TFormatFault::None, "a width takes an int"},
        {"%d", "%d %d", TFormatFault::Differ, "an argument added"},
        {"%d", "%ld", TFormatFault::Invalid, "a form with a size"},
        {"%s %d", "%s", TFormatFault::None, "the count left out of a form for one count", true},
        {"%1$d %2$s", "%2$s", TFormatFault::None, "a numbered count left out, not the last", true},
        {"%d %s", "%s", TFormatFault::Differ, "an unnumbered form may leave out only the last", true},
        {"%s %s", "%s", TFormatFault::Differ, "a string is no count (msgfmt 0.21 lets any last argument go)", true},
        {"%1$s %2$d", "%2$d", TFormatFault::Differ, "a string is no count (msgfmt 0.21 lets it go)", true},
        {"%s %d", "%s", TFormatFault::Differ, "strictly, an argument left out"},
    },
};

} // namespace formats::cases

#include "FormatUnits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace formats;

// The plain printf reader that awk shares with lua and sh-printf reads
// megabytes of directives, whole or crafted, in one pass.
TEST(AwkFormat, LongTextsAreReadInOnePass)
{
    std::string many;
    while (many.size() < 2000000)
        many += "%s %*d ";
    const auto directives = AwkFormat().Parse(many, false);
    ASSERT_NE(directives, nullptr);
    EXPECT_EQ(AwkFormat().Compare(*directives, *directives, false), TFormatFault::None);
    for (const char* unit : {"%1$", "%*", "%.", "%%%", "%-", "%99999999$s"}) {
        std::string text;
        while (text.size() < 2000000)
            text += unit;
        (void)AwkFormat().Parse(text, true);
        (void)LuaFormat().Parse(text, true);
        (void)ShPrintfFormat().Parse(text, true);
    }
}

} // namespace
