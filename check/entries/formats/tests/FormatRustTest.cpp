#include "FormatCases.h"

namespace formats::cases {

using enum TFormatFault;

// msgfmt 0.21 does not know rust-format: these rows follow the manual.
const TFormatTable RustTable{
    "rust",
    {
        {"no field at all", true, "plain text"},
        {"{} {0} {name} {_x1}", true, "counted, numbered and named fields"},
        {"{:*^10.3} {:+#010?} {name:<5} {0:?}", true, "options"},
        {"{0 } {:5 }", true, "blanks before the closing brace"},
        {"{:é>5}", true, "a fill of two bytes"},
        {"{{ and }}", true, "doubled braces"},
        {"{", false, "a single '{'"},
        {"}", false, "a single '}'"},
        {"{0", false, "unterminated field"},
        {"{ 0}", false, "no blank before the argument"},
        {"{:x}", false, "the only type is '?'"},
        {"{:.}", false, "a precision without digits"},
        {"{:.*}", false, "no precision from an argument"},
        {"{0:1$}", false, "no width from an argument"},
        {"{0a}", false, "a number followed by letters"},
        {"{a-b}", false, "no such name"},
    },
    {
        {"{} {}", "{1} {0}", None, "counted fields are numbers"},
        {"{} {0}", "{0}", None, "a counted and a numbered field may be the same"},
        {"{name}", "{nom}", Differ, "a name renamed"},
        {"{a} {b}", "{b} {a} {a}", None, "reordered and repeated"},
        {"{0} {1}", "{0}", Differ, "the form leaves one out"},
        {"{0}", "{0} {1}", Differ, "the form adds one"},
        {"{0}", "{0:>5?}", None, "options are the form's own"},
        {"{0}", "{0} {{1}}", None, "doubled braces take nothing"},
        {"x", "{0}", Differ, "no field in the identifier"},
        {"{0:x}", "{0}", None, "an identifier that is no format string holds the form to nothing"},
        {"{0}", "{0:x}", Invalid, "the form is no format string"},
        {"{} file", "one file", None, "the count left out", true},
        {"{n} {m} file", "{m} file", None, "any one left out", true},
        {"{n} {m} file", "one file", Differ, "two left out", true},
        {"{n} file", "{n} {m} file", Differ, "adding is no leaving out", true},
    },
};

} // namespace formats::cases
