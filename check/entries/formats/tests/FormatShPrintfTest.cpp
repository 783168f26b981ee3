// sh-printf-format: printf_gettext's format strings as gettext's manual
// describes them (GNU gettext 0.21 does not know the language).

#include "FormatCases.h"

namespace formats::cases {

const TFormatTable ShPrintfTable{
    "sh-printf",
    {
        {"%s has %d items, 100%%", true, "unnumbered directives and a literal percent"},
        {"%2$s %1$d", true, "numbered directives"},
        {"%#0- +8.3f", true, "every flag, a width and a precision"},
        {"%.f %c %i %o %u %x %X %e %E %F %g %G %a %A", true, "an empty precision and every conversion"},
        {"%s %1$s", false, "numbered and unnumbered mixed"},
        {"%2$s", false, "position 1 skipped"},
        {"%1$d %1$s", false, "a position with two types"},
        {"%*d", false, "no '*' width"},
        {"%.*f", false, "no '*' precision"},
        {"%ld", false, "no sizes"},
        {"%'d", false, "no ' flag"},
        {"%p", false, "no p conversion"},
        {"%5%", false, "only %% takes nothing"},
        {"%", false, "ends in a directive"},
    },
    {
        {"%s has %d items", "%s hat %d Dinge", TFormatFault::None, "the same directives"},
        {"%s has %d items", "%2$d Dinge hat %1$s", TFormatFault::None, "reordered"},
        {"%d", "%i", TFormatFault::None, "d and i are one type"},
        {"%u", "%x", TFormatFault::None, "u, o, x and X are one type"},
        {"%e", "%G", TFormatFault::None, "every float conversion is one type"},
        {"%d", "%u", TFormatFault::Differ, "signed and unsigned"},
        {"%c", "%s", TFormatFault::Differ, "a character given as a string"},
        {"%d", "%f", TFormatFault::Differ, "an integer given as a float"},
        {"%d", "%d %d", TFormatFault::Differ, "an argument added"},
        {"%d", "%*d", TFormatFault::Invalid, "a form with a '*' width"},
        {"%s %d", "%s", TFormatFault::None, "the count left out of a form for one count", true},
        {"%1$s %2$u", "%1$s", TFormatFault::None, "a numbered count left out", true},
        {"%d %s", "%s", TFormatFault::Differ, "an unnumbered form may leave out only the last", true},
        {"%1$d %2$s", "%2$s", TFormatFault::Invalid, "a form that skips position 1", true},
        {"%s %s", "%s", TFormatFault::Differ, "a string is no count", true},
        {"%s %d", "%s", TFormatFault::Differ, "strictly, an argument left out"},
    },
};

} // namespace formats::cases
