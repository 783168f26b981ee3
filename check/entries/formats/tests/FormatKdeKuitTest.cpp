#include "FormatCases.h"

#include <gtest/gtest.h>

#include <string>

namespace formats::cases {

using enum TFormatFault;

const TFormatTable KdeKuitTable{
    "kde-kuit",
    {
        {"<filename>%1</filename> of <b>%2</b>", true, "kde-format directives in markup"},
        {"%3 <b>x</b>", false, "kde-format's rules hold: %1 and %2 are both missing"},
        {"<a href=\"%1\">link</a> and <br/>", true, "a directive in an attribute, an empty element"},
        {"<a  b = 'x' c=\"y\" >%1</a >, <para>1</para><para>2</para>", true,
         "spaces in tags, either quote, several elements side by side"},
        {"%1 <!-- note --> <![CDATA[a < b]]> <?target data?>", true, "a comment, CDATA and an instruction"},
        {"%1 &amp; & &nbsp; &#65; &#x41; &#; &#X41;", true,
         "named entities are KUIT's; a '&' that starts no character reference is text"},
        {"%1 > 0", true, "'>' in text"},
        {"<é·>%1</é·>", true, "names with letters beyond ASCII"},
        {"<b>%1", false, "an element left open"},
        {"%1</b>", false, "an end tag without its start"},
        {"<b>%1</i>", false, "mismatched tags"},
        {"<a><b>%1</a></b>", false, "crossed elements"},
        {"%1 a < b", false, "a bare '<' in text"},
        {"<br>%1", false, "HTML's unclosed br is no XML"},
        {"<a href=x>%1</a>", false, "an attribute's value must be quoted"},
        {"<a b>%1</a>", false, "an attribute without a value"},
        {"<a b=\"1\" b=\"2\">%1</a>", false, "an attribute twice"},
        {"<a b=\"1\"c=\"2\">%1</a>", false, "attributes need a space between them"},
        {"<a b=\"<\">%1</a>", false, "'<' in an attribute's value"},
        {"<1a>%1</1a>", false, "a name cannot start with a digit"},
        {"< a>%1</a>", false, "no space before the name"},
        {"</ a>", false, "nor in an end tag"},
        {"%1 <!-- a -- b -->", false, "\"--\" within a comment"},
        {"%1 <!-- open", false, "an unterminated comment"},
        {"%1 <![CDATA[ open", false, "an unterminated CDATA section"},
        {"%1 <?xml version=\"1.0\"?>", false, "an XML declaration inside content"},
        {"%1 <?x#?>", false, "an instruction's target must be followed by a space"},
        {"%1 <!DOCTYPE x>", false, "no document type declaration in content"},
        {"%1 ]]> x", false, "\"]]>\" in text"},
        {"%1 &#0; &#1;", false, "a reference to a character that XML does not allow"},
        {"%1 &#x;", false, "\"&#x;\" reads as character 0"},
        {"%1 &#x110000;", false, "a reference beyond Unicode"},
        {"%1 &#99999999999999999999;", false, "a huge reference"},
        {"%1 \x01", false, "a control character"},
        {"%1 \xEF\xBF\xBE", false, "U+FFFE is no XML character"},
        {"%1 \xC3", false, "a broken UTF-8 sequence"},
        {"<b>%1", false, "a form is read by the same rules", true},
    },
    {
        {"<filename>%1</filename>", "<filename>%1</filename>", None, "the same markup"},
        {"<filename>%1</filename>", "%1", None, "markup is not compared, only checked"},
        {"%1", "<b>%1</b>", None, "the form may add markup"},
        {"%1 of %2", "<b>%2</b> sur %1", None, "reordered inside markup"},
        {"%1 of %2", "%1", Differ, "%2 left out"},
        {"%1 of %2", "<b>%2</b>", None, "a single count may leave out one argument", true},
        {"%1", "<b>%1", Invalid, "unbalanced markup in the form"},
        {"%1", "%1 & co &#9;", None, "a bare '&' and a tab's reference"},
        {"<b>%1", "x", None, "an identifier with broken markup holds the form to nothing"},
        {"%1 %4", "x", None, "nor does one that breaks kde-format's rules"},
    },
};

// Elements nested 256 deep are read; deeper ones are not, and megabytes of
// open tags cost neither the stack nor more than one pass.
TEST(FormatKdeKuit, NestingIsBoundedAndCheap)
{
    const TFormatLanguage* language = FindFormatLanguage("kde-kuit");
    ASSERT_NE(language, nullptr);
    auto nested = [](std::size_t depth) {
        std::string text;
        for (std::size_t i = 0; i < depth; ++i)
            text += "<a>";
        text += "%1";
        for (std::size_t i = 0; i < depth; ++i)
            text += "</a>";
        return text;
    };
    EXPECT_NE(language->Parse(nested(256), true), nullptr);
    EXPECT_EQ(language->Parse(nested(257), true), nullptr);
    std::string open;
    for (int i = 0; i < 1'000'000; ++i)
        open += "<a x='1' y='2'>";
    EXPECT_EQ(language->Parse(open, true), nullptr);
    std::string attributes = "<a";
    for (int i = 0; i < 200'000; ++i)
        attributes += " a" + std::to_string(i) + "=''";
    EXPECT_NE(language->Parse(attributes + "/>", true), nullptr);
    EXPECT_EQ(language->Parse(attributes + " a7=''/>", true), nullptr);
}

} // namespace formats::cases
