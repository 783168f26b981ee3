#include "FormatCases.h"

#include "FormatLanguage.h"

#include <gtest/gtest.h>

#include <string>

namespace formats::cases {

using enum TFormatFault;

// msgfmt 0.21 reads python-brace texts in a way of its own that Python does
// not: it takes a field's options into the argument's name ("{a:>10}" names
// "a:>10"), knows neither '{}' nor conversions nor fields in options, and
// lets a single '}' pass. These rows follow Python's str.format.
const TFormatTable PythonBraceTable{
    "python-brace",
    {
        {"no field at all", true, "plain text"},
        {"{0} {1} {name}", true, "numbered and keyword fields"},
        {"{} {}", true, "automatic numbering (msgfmt 0.21 rejects it)"},
        {"{name.attr[0]!r:>10}", true, "accessors, a conversion and options (msgfmt 0.21 rejects the conversion)"},
        {"{a:{w}.{p}f}", true, "fields in the options (msgfmt 0.21 rejects them)"},
        {"{a:{b!r:>3}}", true, "a field in the options may have a conversion and options of its own"},
        {"{a[x}y]}", true, "an index may hold braces"},
        {"{a:}", true, "empty options"},
        {"{{literal}} and }} {{", true, "doubled braces"},
        {"{a:{{}}}", true, "doubled braces in the options"},
        {"{", false, "a single '{'"},
        {"}", false, "a single '}' (msgfmt 0.21 lets it pass)"},
        {"{a}}", false, "a single '}' after a field (msgfmt 0.21 lets it pass)"},
        {"{a", false, "unterminated field"},
        {"{a:{b}", false, "unterminated options"},
        {"{} {1}", false, "automatic numbering, then a number"},
        {"{0} {}", false, "a number, then automatic numbering"},
        {"{a!x}", false, "unknown conversion"},
        {"{a!rr}", false, "a conversion is one character"},
        {"{a!}", false, "a conversion without its character"},
        {"{a.}", false, "an empty attribute"},
        {"{a[]}", false, "an empty index"},
        {"{a[0}", false, "unterminated index"},
        {"{a[0]b}", false, "only '.' or '[' may follow an index"},
        {"{a:{b:{c}}}", false, "fields nested two deep in the options"},
        {"{a{b}}", false, "a brace in a field's name"},
    },
    {
        {"{name}", "{nom}", Differ, "a field renamed"},
        {"{name}", "{name} {name}", None, "a field used twice"},
        {"{a} {b}", "{b} {a}", None, "fields reordered"},
        {"{0} {1}", "{1} {0}", None, "numbers reordered"},
        {"{} {}", "{1} {0}", None, "automatic numbers are numbers (msgfmt 0.21 rejects the identifier)"},
        {"{0}", "{}", None, "the first automatic number is 0 (msgfmt 0.21 rejects the form)", false, true},
        {"{a} {b}", "{a}", Differ, "the form leaves a field out"},
        {"{a}", "{a} {b}", Differ, "the form adds a field"},
        {"{a.b}", "{a.c}", Differ, "another attribute"},
        {"{a.b}", "{a}", Differ, "the form drops the attribute"},
        {"{a[0]}", "{a[0]}", None, "the same index"},
        {"{a:>10}", "{a:<5}", None, "options are the form's own (msgfmt 0.21 takes them into the name)", false, true},
        {"{a}", "{a!r}", None, "a conversion is the form's own (msgfmt 0.21 rejects the form)", false, true},
        {"{a:{w}}", "{a}", Differ, "the form leaves out the width's field"},
        {"{a:{w}}", "{w} {a:5}", None,
         "a field of the options may stand alone (msgfmt 0.21 takes the options into the name)", false, true},
        {"{a}{{", "{a}", None, "doubled braces take nothing"},
        {"x", "{a}", Differ, "no field in the identifier"},
        {"{", "{a}", None, "an identifier that is no format string holds the form to nothing"},
        {"{a}", "x{", Invalid, "the form has a single '{'"},
        {"{a}", "{a!x}", Invalid, "the form's conversion is unknown"},
        {"{n} file", "one file", None, "the count left out", true},
        {"{0} {1} file", "{1} file", None, "any one number may be left out", true},
        {"{n} {m} file", "one file", Differ, "two left out (msgfmt allows it)", true},
        {"{n} file", "{n} {m} file", Differ, "adding is no leaving out (msgfmt 0.21 allows it)", true},
    },
};

} // namespace formats::cases

namespace {

using namespace formats;

TEST(PythonBraceFormat, DeepTextsAreRejectedWithoutRecursion)
{
    const TFormatLanguage& language = *FindFormatLanguage("python-brace");
    const std::string opening((4 << 20) + 1, '{');
    EXPECT_EQ(language.Parse(opening, false), nullptr);
    std::string options;
    for (int i = 0; i < 1 << 18; ++i)
        options += "{a:";
    EXPECT_EQ(language.Parse(options, true), nullptr);
    EXPECT_NE(language.Parse(std::string(1 << 20, '{') + std::string(1 << 20, '{'), true), nullptr);
}

} // namespace
