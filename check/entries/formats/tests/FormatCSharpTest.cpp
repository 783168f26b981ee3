#include "FormatCases.h"

namespace formats::cases {

using enum TFormatFault;

const TFormatTable CSharpTable{
    "csharp",
    {
        {"no directive at all", true, "plain text"},
        {"{0} {1,10} {2,-10} {3:N2} {4,-10:N2} {00}", true, "numbers, widths and formats"},
        {"{0:{{} {{ }}", true, "doubled braces, a '{' in a format too"},
        {"{0:}", true, "an empty format"},
        {"{", false, "a single '{'"},
        {"}", false, "a single '}'"},
        {"{0}}", false, "a single '}' after a directive"},
        {"{0", false, "unterminated directive"},
        {"{}", false, "no number"},
        {"{a}", false, "a name is no number"},
        {"{-1}", false, "a sign is no number"},
        {"{0 }", false, "no blanks"},
        {"{0, 10}", false, "no blanks before the width"},
        {"{0,}", false, "a comma without a width"},
        {"{0,-}", false, "a minus without a width"},
        {"{0,+5}", false, "no plus sign"},
        {"{0,5,6}", false, "one width only"},
        {"{0:x}}", false, "the format ends at the first '}': a single '}' follows"},
        {"{0:}}}", true, "the format ends at the first '}', a doubled one follows"},
        {"{0:a{b}", false, "a single '{' in a format: .NET rejects it (msgfmt 0.21 lets it pass)"},
    },
    {
        {"{0} {1}", "{1} {0}", None, "reordered"},
        {"{0}", "{0} {0}", None, "used twice"},
        {"{0:N2}", "{0:D}", None, "widths and formats are the form's own"},
        {"{0,5}", "{0}", None, "the width dropped"},
        {"{1}", "{0} {1}", None, "the program passes argument 0 as well"},
        {"{0}", "{0} {1}", Differ, "a number higher than the identifier's"},
        {"x", "{0}", Differ, "the identifier takes no argument"},
        {"{0} {1}", "{0}", Differ, "the last left out"},
        {"{0} {1}", "{1}", Differ, "the first left out (msgfmt 0.21 compares the highest numbers only)", false, true},
        {"{0}{{", "{0}}}", None, "doubled braces take nothing"},
        {"{a}", "{0}", None, "an identifier that is no format string holds the form to nothing"},
        {"{0}", "{0 }", Invalid, "the form is no format string"},
        {"{0} file", "one file", None, "the count left out", true},
        {"{0} {1} file", "{1} file", None, "any one left out", true},
        {"{0} {1} file", "one file", Differ, "two left out (msgfmt allows it)", true},
        {"{0} file", "{0} {1} file", Differ, "adding is no leaving out", true},
    },
};

} // namespace formats::cases
