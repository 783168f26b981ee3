#include "FormatCases.h"

#include "FormatLanguage.h"

#include <gtest/gtest.h>

#include <string>

namespace formats::cases {

using enum TFormatFault;

// msgfmt 0.21 does not know c++-format: these rows follow std::format as
// the manual points to it.
const TFormatTable CxxTable{
    "c++",
    {
        {"no field at all", true, "plain text"},
        {"{} {} {}", true, "numbers counted up"},
        {"{1} {0} {1}", true, "numbers given"},
        {"{:*^10.3s} {:+#010x} {:e} {:L} {:p} {:?}", true, "standard options"},
        {"{:{}.{}f}", true, "width and precision from arguments"},
        {"{0:{1}}", true, "a numbered width"},
        {"{:%Y-%m-%d}", true, "options of another type (chrono)"},
        {"{{ and }}", true, "doubled braces"},
        {"{:é>5}", true, "a fill of two bytes"},
        {"{", false, "a single '{'"},
        {"}", false, "a single '}'"},
        {"{0", false, "unterminated field"},
        {"{} {1}", false, "counted, then numbered"},
        {"{0} {}", false, "numbered, then counted"},
        {"{:{1}}", false, "counted field, numbered width"},
        {"{01}", false, "a number does not start with 0"},
        {"{name}", false, "no names"},
        {"{ 0}", false, "no blanks"},
        {"{:{}", false, "unterminated width field"},
        {"{:.} {:.2d}", true, "no standard options: those of a type of the program's own"},
        {"{:{x}}", false, "a brace inside options that are no standard ones"},
    },
    {
        {"{} {}", "{1} {0}", None, "counted numbers are numbers"},
        {"{0} {1}", "{1} {0} {1}", None, "reordered and repeated"},
        {"{0} {1}", "{0}", Differ, "the form leaves one out"},
        {"{0}", "{0} {1}", Differ, "the form adds one"},
        {"{:d}", "{}", None, "without options the form takes any type"},
        {"{:d}", "{:x}", None, "both integers"},
        {"{:d}", "{:>5}", None, "fill, align and width suit every type"},
        {"{:.2f}", "{:.3e}", None, "both floats"},
        {"{:.2f}", "{:.2}", None, "a precision suits a float"},
        {"{}", "{:d}", Differ, "the identifier's argument may be no integer"},
        {"{:s}", "{:d}", Differ, "a string is no integer (a bool would be both, but not every string is one)"},
        {"{:d}", "{:f}", Differ, "an integer is no float"},
        {"{:d}", "{:.2d}", Differ, "no integer takes a precision: options of some other type"},
        {"{:%H:%M}", "{:%H.%M}", None, "options of the same other type"},
        {"{}", "{:%H:%M}", Differ, "the identifier's argument may take no such options"},
        {"{:{}}", "{1} {0}", None, "a width's argument may stand alone"},
        {"{:{}}", "{0}", Differ, "the width's argument left out"},
        {"{0}", "{0} {{1}}", None, "doubled braces take nothing"},
        {"{name}", "{0}", None, "an identifier that is no format string holds the form to nothing"},
        {"{0}", "{0", Invalid, "the form is unterminated"},
        {"{} file", "one file", None, "the count left out", true},
        {"{0} {1:d} file", "{0} file", None, "an integer left out", true},
        {"{0:s} {1} file", "{1} file", Differ, "a string cannot be the count", true},
        {"{0} {1} file", "one file", Differ, "two left out", true},
    },
};

} // namespace formats::cases

namespace {

using namespace formats;

TEST(CxxFormat, HugeTextsAreReadInOnePass)
{
    const TFormatLanguage& language = *FindFormatLanguage("c++");
    EXPECT_EQ(language.Parse(std::string((1 << 22) + 1, '{'), false), nullptr);
    std::string fields;
    for (int i = 0; i < 1 << 16; ++i)
        fields += "{:{}.{}f}";
    EXPECT_NE(language.Parse(fields, true), nullptr);
}

} // namespace
