#include "FormatCases.h"

#include "FormatLanguage.h"

#include <gtest/gtest.h>

#include <string>

namespace formats::cases {

using enum TFormatFault;

const TFormatTable JavaTable{
    "java",
    {
        {"no directive at all", true, "plain text"},
        {"{0} {1} {00}", true, "numbers"},
        {"{0,number} {1,number,integer} {2,number,#,##0.00} {3,number,'#'#}", true, "number styles"},
        {"{0,date} {0,date,short} {1,time,HH:mm} {2,date,} {3,date,'}'}", true, "date and time styles"},
        {"{0,choice,0#no files|1#one file|1<{0,number,integer} files}", true, "a choice with a nested pattern"},
        {"{0,choice,0#a|1#{1,choice,0#x'|'1#{2}}}", true, "choices two deep, the inner bar quoted"},
        {"{0,choice,0#a|1#{1,choice,0#x|1#{2}}}", false,
         "ChoiceFormat knows no braces: the inner bar ends the outer message"},
        {"{0,choice,1#'{1}'}", true, "ChoiceFormat takes the quotes away: the message is \"{1}\""},
        {"{0,choice,0#'a|1#b'}", true, "a quoted bar is text"},
        {"{0,choice,a} {1,choice,0#a|b} {2,choice,0#a|1#b|}", true, "a last limit without a message"},
        {"'{0}' it''s '{' '}'", true, "quoted braces, a doubled quote"},
        {"a } b", false, "a lone '}' (Java lets it pass, its documentation does not)"},
        {"{", false, "unterminated directive"},
        {"{0", false, "unterminated directive"},
        {"{}", false, "no number"},
        {"{a}", false, "a name is no number"},
        {"{ 0 }", false, "no blanks around the number"},
        {"{0, number}", false, "no blank before the type (as msgfmt 0.21)"},
        {"{0,Number}", false, "types are lower case (as msgfmt 0.21)"},
        {"{0,foo}", false, "unknown type"},
        {"{0,}", false, "an empty type"},
        {"{0,number,abc}", false, "a number pattern without '#' or '0'"},
        {"{0,number,'0'}", false, "a quoted '0' is text"},
        {"{0,number,}", false, "an empty number style"},
        {"{0,date,{}", false, "an unbalanced style"},
        {"{0,choice,'}0", false, "a quote in a style hides the brace, as Java reads it (msgfmt 0.21 lets it pass)"},
        {"{0,choice,#a}", false, "a choice without its limit"},
        {"{0,choice,|}", false, "an empty choice"},
        {"{0,choice,a|0#b}", false, "a limit without its message"},
        {"{0,choice,0#a|1#b{x}}", false, "a choice's message is no pattern"},
        {"{0,choice,0#'{'}", false, "the message \"{\" is no pattern once the quotes are gone"},
        {"{0,number}{0,date}", false, "one argument as a number and as a date"},
    },
    {
        {"{0} {1}", "{1} {0}", None, "reordered"},
        {"{0}", "{0} {0}", None, "used twice"},
        {"{1}", "{1}", None, "a number other than 0 alone"},
        {"{0} {1}", "{0}", Differ, "the form leaves one out"},
        {"{0}", "{0} {1}", Differ, "the form adds one"},
        {"{0}", "'{0}'", Differ, "quoted, the directive is text"},
        {"it's {0}", "{0}", Differ, "the quote makes the rest text: the identifier takes nothing"},
        {"{0}", "{0,number}", Differ, "any object, then a number"},
        {"{0,number}", "{0}", Differ, "a number, then any object"},
        {"{0,number}", "{0,date}", Differ, "a number, then a date"},
        {"{0,date}", "{0,time}", None, "dates and times are dates"},
        {"{0,number}", "{0,choice,0#none|1#some}", None, "a choice takes a number"},
        {"{0,choice,0#no|1#{1}}", "{1} {0,number}", None, "a choice's nested arguments count"},
        {"{0,number,#.##}", "{0,number,integer}", None, "styles are the form's own"},
        {"{a}", "{0}", None, "an identifier that is no format string holds the form to nothing"},
        {"{0}", "{0", Invalid, "the form is unterminated"},
        {"{0} file", "one file", None, "the count left out", true},
        {"{0} {1} file", "{1} file", None, "any one left out", true},
        {"{0,number} {1} file", "{1} file", None, "a number may be the count", true},
        {"{0,date} {1} file", "{1} file", Differ, "a date cannot be the count (msgfmt allows it)", true},
        {"{0} {1} file", "one file", Differ, "two left out (msgfmt allows it)", true},
        {"{0} file", "{0} {1} file", Differ, "adding is no leaving out", true},
    },
};

} // namespace formats::cases

namespace {

using namespace formats;

TEST(JavaFormat, DeepChoicesAreBoundedAndLinear)
{
    const TFormatLanguage& language = *FindFormatLanguage("java");
    // Two deep is as deep as real ones go; a choice in every message is not.
    EXPECT_NE(language.Parse("{0,choice,0#{1,choice,0#{2}}}", false), nullptr);
    EXPECT_NE(language.Parse("{0,choice,0#{1,choice,0#{2,choice,0#{3}}}}", false), nullptr);
    std::string deep;
    for (int i = 0; i < 1 << 16; ++i)
        deep += "{0,choice,0#";
    EXPECT_EQ(language.Parse(deep, false), nullptr);
    deep.append(std::string(1 << 16, '}'));
    EXPECT_EQ(language.Parse(deep, true), nullptr);
    EXPECT_EQ(language.Parse(std::string(1 << 22, '{'), true), nullptr);
}

} // namespace
