#include "FormatCases.h"

namespace formats::cases {

using enum TFormatFault;

const TFormatTable PerlBraceTable{
    "perl-brace",
    {
        {"no placeholder at all", true, "plain text"},
        {"{name} and {_a1} and {A}", true, "names of letters, digits and '_'"},
        {"{1} {a b} { a} {a-b} {é} {a:x} {a.b} {}", true, "braces around anything else are text"},
        {"{ {name", true, "a lone brace is text: no text is invalid"},
        {"{{a}} {a}}", true, "the name inside doubled braces is still a placeholder"},
    },
    {
        {"{name}", "{nom}", Differ, "a placeholder renamed"},
        {"{a} {b}", "{b} {a}", None, "placeholders reordered"},
        {"{a}", "{a} {a}", None, "a placeholder used twice"},
        {"{a} {a}", "{a}", None, "a placeholder used once of twice"},
        {"{a} {b}", "{a}", Differ, "the form leaves a placeholder out"},
        {"{a}", "{a} {b}", None, "the form may use a name the program passes besides"},
        {"x", "{b}", None, "even where the identifier has none"},
        {"{a}", "{1} {a-b}", Differ, "what is no name is no placeholder"},
        {"{a}", "{{a}}", None, "the name inside doubled braces counts"},
        {"{n} file", "one file", None, "the count left out", true},
        {"{n} {m} file", "{m} file", None, "any one left out", true},
        {"{n} {m} file", "one file", Differ, "two left out (msgfmt allows it)", true},
    },
};

} // namespace formats::cases
