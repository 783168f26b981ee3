// objc-format: C's printf directives and %@, each row's expectation as
// msgfmt -c (GNU gettext 0.21) has it.

#include "FormatCases.h"

namespace formats::cases {

const TFormatTable ObjCTable{
    "objc",
    {
        {"%@ has %d items", true, "an object and an integer"},
        {"%2$@ %1$@", true, "numbered objects"},
        {"%-5@", true, "an object with a flag and a width"},
        {"%<PRId64> and %m", true, "C's macros and %m"},
        {"%Id", false, "the I flag is for translators only"},
        {"%I5d", true, "the I flag in a translation", true},
        {"%@ %1$@", false, "numbered and unnumbered mixed"},
        {"%2$@", false, "position 1 skipped"},
        {"%y", false, "unknown conversion"},
        {"%1$@ %1$s", false, "a position as object and string"},
    },
    {
        {"%@ has %d items", "%@ hat %d Dinge", TFormatFault::None, "the same directives"},
        {"%@ has %d items", "%2$d Dinge hat %1$@", TFormatFault::None, "reordered"},
        {"%@", "%s", TFormatFault::Differ, "an object given as a string"},
        {"%s", "%@", TFormatFault::Differ, "a string given as an object"},
        {"%ld", "%d", TFormatFault::Differ, "C's sizes kept"},
        {"%@", "%y", TFormatFault::Invalid, "a form with an unknown conversion"},
        {"%@ %d", "%@", TFormatFault::None, "the count left out of a form for one count", true},
        {"%d %@", "%@", TFormatFault::Differ, "only the last argument may be left out", true},
        {"%d %@", "%d", TFormatFault::Differ, "an object is no count (msgfmt 0.21 lets any last argument go)", true},
    },
};

} // namespace formats::cases
