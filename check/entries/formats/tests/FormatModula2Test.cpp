// modula2-format: format strings as gettext's manual describes them (GNU
// gettext 0.21 does not know the language).

#include "FormatCases.h"

namespace formats::cases {

const TFormatTable Modula2Table{
    "modula2",
    {
        {"%s has %d items, 100%%", true, "directives and a literal percent"},
        {"%-05d %-8s %0x %3c %u", true, "flags in their order and widths"},
        {"%0-5d", false, "'0' before '-'"},
        {"%--5d", false, "a flag twice"},
        {"%.3s", false, "no precision"},
        {"%1$s", false, "no positions"},
        {"%ld", false, "no sizes"},
        {"%i", false, "no i conversion"},
        {"%f", false, "no floats"},
        {"%X", false, "no X conversion"},
        {"%5%", false, "only %% takes nothing"},
        {"%", false, "ends in a directive"},
    },
    {
        {"%s has %d items", "%s hat %d Dinge", TFormatFault::None, "the same directives"},
        {"%-8s", "%s", TFormatFault::None, "flags and widths may change"},
        {"%u", "%x", TFormatFault::None, "u and x are one type"},
        {"%d", "%u", TFormatFault::Differ, "signed and unsigned"},
        {"%c", "%s", TFormatFault::Differ, "a character given as a string"},
        {"%s %d", "%d %s", TFormatFault::Differ, "no reordering"},
        {"%d", "%d %d", TFormatFault::Differ, "an argument added"},
        {"%d", "%i", TFormatFault::Invalid, "a form with an unknown conversion"},
        {"%s %d", "%s", TFormatFault::None, "the count left out of a form for one count", true},
        {"%d %s", "%s", TFormatFault::Differ, "only the last argument may be left out", true},
        {"%s %s", "%s", TFormatFault::Differ, "a string is no count", true},
    },
};

} // namespace formats::cases
