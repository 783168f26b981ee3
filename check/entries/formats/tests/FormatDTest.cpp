// d-format: std.format's format strings as its documentation describes
// them (GNU gettext 0.21 does not know the language).

#include "FormatCases.h"

namespace formats::cases {

const TFormatTable DTable{
    "d",
    {
        {"%s has %d items, 100%%", true, "unnumbered directives and a literal percent"},
        {"%2$s %1$d", true, "numbered directives"},
        {"%1:2$s", true, "a range of positions"},
        {"%2:$s %1$d", true, "a range to the last argument"},
        {"%-+ 0#=*.*,*?f", true, "flags, '*' width, precision and separator, and a separator character"},
        {"%1$*2$.*3$f", true, "numbered width and precision"},
        {"%,3d %,?d", true, "separators"},
        {"%b %c %o %x %X %e %E %F %g %G %a %A %r", true, "the format characters"},
        {"%z", true, "a type's own format character"},
        {"%(%s, %)", true, "a compound"},
        {"%-(%s%|, %)", true, "a compound with a delimiter, unescaped"},
        {"%(%(%d %) - %)", true, "nested compounds"},
        {"%(%s: %s%)", true, "a compound's inner directives take its elements"},
        {"%", false, "ends in a directive"},
        {"%5", false, "ends after a width"},
        {"%?", false, "no such format character"},
        {"%(%s", false, "a compound not closed"},
        {"%)", false, "the end of no compound"},
        {"%|", false, "a delimiter outside a compound"},
        {"%s %1$s", false, "numbered and unnumbered mixed"},
        {"%1$*d", false, "a numbered directive with an unnumbered width"},
        {"%2$s", false, "position 1 skipped"},
        {"%3:1$s", false, "a range that runs backwards"},
        {"%1$d %1$s", false, "a position with two types"},
        {"%1$(%s%)", false, "a compound takes no position"},
    },
    {
        {"%s has %d items", "%s hat %d Dinge", TFormatFault::None, "the same directives"},
        {"%s has %d items", "%2$d Dinge hat %1$s", TFormatFault::None, "reordered"},
        {"%1:2$s", "%s %s", TFormatFault::None, "a range, however written"},
        {"%d", "%x", TFormatFault::None, "b, d, o, x and X are one type"},
        {"%e", "%g", TFormatFault::None, "every float character is one type"},
        {"%d", "%s", TFormatFault::Differ, "%s takes any value, but an integer's directive is kept"},
        {"%s", "%d", TFormatFault::Differ, "a value given as an integer"},
        {"%d", "%f", TFormatFault::Differ, "an integer given as a float"},
        {"%(%s, %)", "%(%s; %)", TFormatFault::None, "a compound's inner format may change"},
        {"%(%s, %)", "%s", TFormatFault::Differ, "a range given as a value"},
        {"%(%d %)", "%(%s %s%)", TFormatFault::None, "a compound takes one argument, whatever its inner directives"},
        {"%*d", "%d %d", TFormatFault::None, "a width takes an int"},
        {"%z", "%y", TFormatFault::Differ, "each type's own format character"},
        {"%d", "%d %d", TFormatFault::Differ, "an argument added"},
        {"%d", "%(%d", TFormatFault::Invalid, "a form with a compound not closed"},
        {"%s %d", "%s", TFormatFault::Differ, "std.format refuses arguments left unused, even for one count", true},
        {"%1$s %2$d", "%1$s", TFormatFault::Differ, "no argument may be left out", true},
    },
};

} // namespace formats::cases

#include "FormatUnits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace formats;

// Compounds nested a million deep are counted, not followed; ranges of
// positions cost no more than their text.
TEST(DFormat, DeepAndWideTextsAreReadInOnePass)
{
    std::string deep;
    for (int i = 0; i < 1000000; ++i)
        deep += "%(";
    EXPECT_EQ(DFormat().Parse(deep, false), nullptr);
    for (int i = 0; i < 1000000; ++i)
        deep += "%)";
    EXPECT_NE(DFormat().Parse("%(" + deep + "%d%)", false), nullptr);
    std::string wide;
    for (int i = 0; i < 100000; ++i)
        wide += "%1:99999$s";
    EXPECT_EQ(DFormat().Parse(wide, false), nullptr);
    EXPECT_NE(DFormat().Parse("%1:5$s", false), nullptr);
}

} // namespace
