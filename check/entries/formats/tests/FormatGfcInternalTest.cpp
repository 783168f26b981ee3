// gfc-internal-format: the directives of gfortran's diagnostics, each row's
// expectation as msgfmt -c (GNU gettext 0.21) has it.

#include "FormatCases.h"

namespace formats::cases {

const TFormatTable GfcInternalTable{
    "gfc-internal",
    {
        {"%s at %L: %d of %u, 100%%", true, "directives and a literal percent"},
        {"%C: %ld %li %lu %c %C", true, "%C twice, long integers and a character"},
        {"%lC", false, "a size on %C"},
        {"%C %2$s", true, "%C holds a position"},
        {"%C %1$s", false, "%C's position given to a string"},
        {"%2$s %1$d", true, "numbered directives"},
        {"%s %1$s", true, "an unnumbered directive and a number of the same position"},
        {"%1$s %d", true, "an unnumbered directive takes the position after the previous one"},
        {"%x", false, "no x conversion"},
        {"%lc", false, "a size on a character"},
        {"%ls", false, "a size on a string"},
        {"%5d", false, "no width"},
        {"%.3s", false, "no precision"},
        {"%-d", false, "no flags"},
        {"%m", false, "no %m"},
        {"%qs", false, "no quoting"},
        {"%2$s", false, "position 1 skipped"},
        {"%2$s %s", false, "position 1 skipped before an unnumbered directive"},
        {"%s %1$d", false, "a position with two types"},
        {"%", false, "ends in a directive"},
    },
    {
        {"%s at %L", "%s bei %L", TFormatFault::None, "the same directives"},
        {"%s at %L", "%2$L: %1$s", TFormatFault::None, "reordered"},
        {"%1$s %d", "%s %d", TFormatFault::None, "the positions, however written"},
        {"%d", "%i", TFormatFault::None, "d and i are one type"},
        {"%ld", "%li", TFormatFault::None, "ld and li are one type"},
        {"%d", "%ld", TFormatFault::Differ, "int given as long"},
        {"%d", "%u", TFormatFault::Differ, "signed and unsigned"},
        {"%c", "%d", TFormatFault::Differ, "a character given as an int"},
        {"%L", "%s", TFormatFault::Differ, "a locus given as a string"},
        {"%C: %s", "%s", TFormatFault::Differ, "%C left out"},
        {"%s", "%C: %s", TFormatFault::Differ, "%C added"},
        {"%C %s", "%C %2$s", TFormatFault::None, "the string after %C at its position"},
        {"%s %C", "%2$C %1$s", TFormatFault::None, "%C reordered"},
        {"%d", "%x", TFormatFault::Invalid, "a form with an unknown conversion"},
        {"%s %d", "%s", TFormatFault::None, "the count left out of a form for one count", true},
        {"%d %s", "%s", TFormatFault::Differ, "only the last argument may be left out", true},
        {"%1$d %2$s", "%2$s", TFormatFault::Invalid, "a form that skips position 1", true},
        {"%s %L", "%s", TFormatFault::Differ, "a locus is no count (msgfmt 0.21 lets any last argument go)", true},
        {"%s %d", "%s", TFormatFault::Differ, "strictly, an argument left out"},
    },
};

} // namespace formats::cases
