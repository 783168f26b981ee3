#include "FormatCases.h"

#include <gtest/gtest.h>

#include <string>

namespace formats::cases {

const TFormatTable OCamlTable{
    "ocaml",
    {
        {"no directive", true, "plain text"},
        {"100%% %@ %! %,", true, "directives that take no argument"},
        {"%d %i %u %x %X %o %n %l %L %N", true, "int conversions"},
        {"%ld %nx %LX %lu", true, "boxed integers"},
        {"%s %S %c %C %f %F %e %E %g %G %h %H %B %b %a %t", true, "the other conversions"},
        {"%-5d %08.3f %+d % d %#x %*d %.*f %*.*f", true, "flags, widths, precisions, '*'"},
        {"%{%d %s%} %(%d%) %(%{%s%}%)", true, "nested formats"},
        {"50%", false, "a lone percent sign"},
        {"%5", false, "ends inside the directive"},
        {"%y", false, "no such conversion"},
        {"%[a-z]", false, "scanning directives are not Printf's"},
        {"%{%d", false, "an unclosed nested format"},
        {"%d%}", false, "a close without its open"},
        {"%{%d%)", false, "closed with the other bracket"},
    },
    {
        {"%s has %d files", "%s a %d fichiers", TFormatFault::None, "the same arguments"},
        {"%d", "%x", TFormatFault::None, "both take an int"},
        {"%5.2f", "%g", TFormatFault::None, "both take a float"},
        {"%s", "%S", TFormatFault::None, "both take a string"},
        {"%*d", "%d%d", TFormatFault::None, "a '*' width is an int argument"},
        {"%a", "%a", TFormatFault::None, "a printer and its value"},
        {"%{%d%}", "%{%x%}", TFormatFault::None, "formats of the same type"},
        {"%s %d", "%d %s", TFormatFault::Differ, "arguments keep their order"},
        {"%d", "%ld", TFormatFault::Differ, "an int against an int32"},
        {"%ld", "%Ld", TFormatFault::Differ, "an int32 against an int64"},
        {"%c", "%s", TFormatFault::Differ, "a character against a string"},
        {"%B", "%d", TFormatFault::Differ, "a bool against an int"},
        {"%a", "%t", TFormatFault::Differ, "a printer with its value against one without"},
        {"%{%d%}", "%{%s%}", TFormatFault::Differ, "formats of other types"},
        {"%{%d%}", "%(%d%)", TFormatFault::Differ, "a format against a format and its arguments"},
        {"%d!", "%d%!", TFormatFault::None, "a flush takes no argument"},
        {"%d", "%y", TFormatFault::Invalid, "the form is no format string"},
        {"50%", "%d", TFormatFault::None, "an identifier that is no format string holds nothing"},
        {"%d file", "one file", TFormatFault::Differ, "a format of another type fails when run, even for a count",
         true},
        {"%s: %d", "%s", TFormatFault::Differ, "nothing may be left out", true},
    },
};

} // namespace formats::cases

namespace {

using namespace formats;

TEST(FormatOCaml, NestingIsBounded)
{
    const TFormatLanguage* ocaml = FindFormatLanguage("ocaml");
    ASSERT_NE(ocaml, nullptr);
    std::string deep;
    for (int i = 0; i < 500000; ++i)
        deep += "%(";
    EXPECT_EQ(ocaml->Parse(deep, false), nullptr);
    for (int i = 0; i < 500000; ++i)
        deep += "%)";
    EXPECT_EQ(ocaml->Parse(deep, true), nullptr);

    std::string nested;
    for (int i = 0; i < 64; ++i)
        nested += "%{";
    nested += "%d";
    for (int i = 0; i < 64; ++i)
        nested += "%}";
    EXPECT_NE(ocaml->Parse(nested, false), nullptr);
    EXPECT_EQ(ocaml->Parse("%{" + nested + "%}", false), nullptr);
}

} // namespace
