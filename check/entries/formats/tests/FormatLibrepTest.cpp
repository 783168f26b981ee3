#include "FormatCases.h"

namespace formats::cases {

const TFormatTable LibrepTable{
    "librep",
    {
        {"no directives at all", true, "plain text"},
        {"%s %S %d %o %x %X %c %%", true, "every conversion"},
        {"%-^0+ 5.3d %.s", true, "flags, width, precision, an empty precision"},
        {"%2$s %1$d %99999$s", true, "argument numbers, gaps allowed"},
        {"%s %1$s %1$d %1$x", false, "one argument as two kinds"},
        {"%1$d %1$x", true, "one argument twice as the same kind"},
        {"%12345678901234567890$s", true, "an argument number beyond any count"},
        {"%i", false, "no 'i' conversion"},
        {"%e %f %g", false, "no floating conversions"},
        {"%*d", false, "no '*' width"},
        {"%#x", false, "no '#' flag"},
        {"%s%", false, "ends in the middle of a directive"},
        {"%1$", false, "ends after the number"},
        {"%0$s", false, "argument number 0"},
        {"%5-s", false, "a flag after the width"},
        {"%e", false, "read alike as a form", true},
    },
    {
        {"%s of %d", "%s von %d", TFormatFault::None, "the same directives"},
        {"%d %s", "%2$s %1$d", TFormatFault::None, "reordered by number"},
        {"%s %s", "%1$s %s", TFormatFault::None, "the unnumbered one after a number takes the next"},
        {"%d", "%X", TFormatFault::None, "d and X are both integers"},
        {"%d", "%s", TFormatFault::Differ, "integer against object"},
        {"%s", "%S", TFormatFault::Differ, "princ against prin1"},
        {"%c", "%d", TFormatFault::Differ, "character against integer"},
        {"%s %d", "%s", TFormatFault::Differ, "an argument left out"},
        {"%s", "%s %2$s", TFormatFault::Differ, "an argument added"},
        {"%d", "%i", TFormatFault::Invalid, "the form is no format string"},
        {"%e", "%s", TFormatFault::None, "an identifier that is no format string holds to nothing"},
        {"%d file", "one file", TFormatFault::None, "the count left out", true},
        {"%d %s", "%2$s", TFormatFault::None, "the count, first, left out", true},
        {"%s %d", "%s", TFormatFault::None, "the count, last, left out", true},
        {"%d %d %s", "%3$s", TFormatFault::Differ,
         "two left out; msgfmt's relaxed check lets it pass, a single count fills one", true},
        {"%c", "none", TFormatFault::Differ, "a character is no count; msgfmt's relaxed check lets it pass", true},
        {"%d", "%s", TFormatFault::Differ, "another kind, even for one count", true},
    },
};

} // namespace formats::cases
