#include "FormatCases.h"

namespace formats::cases {

using enum TFormatFault;

// ycp-format is read by the same code as smalltalk-format, whose table has
// the fuller set of cases.
const TFormatTable YcpTable{
    "ycp",
    {
        {"%1 of %2, 100%%", true, "two directives and an escaped '%'"},
        {"%9%%", true, "the largest argument and a '%'"},
        {"% 1", false, "a '%' before a space"},
        {"%", false, "a lone '%' in a form", true},
    },
    {
        {"%2 of %1", "%1 : %2", None, "reordered"},
        {"%1 of %2", "%1", Differ, "%2 left out"},
        {"%1 of %2", "%1", None, "a single count may leave out one argument", true},
        {"%1 of %2", "x", Differ, "not two, even for a single count (msgfmt would let it)", true},
        {"%1", "%0", Invalid, "%0 in the form"},
    },
};

} // namespace formats::cases
