// lua-format: string.format's directives, each row's expectation as
// msgfmt -c (GNU gettext 0.21) has it but where marked.

#include "FormatCases.h"

namespace formats::cases {

const TFormatTable LuaTable{
    "lua",
    {
        {"%s has %d items, 100%%", true, "directives and a literal percent"},
        {"%c %d %i %o %u %x %X %a %A %e %E %f %g %G %s %q", true, "every conversion"},
        {"%05.2f %10s %.3s", true, "widths and precisions"},
        {"%-5d %+d % d %#x", true, "C's flags, which string.format takes (msgfmt 0.21 rejects them)"},
        {"%1$s", false, "no positions"},
        {"%*d", false, "no '*' width"},
        {"%.*f", false, "no '*' precision"},
        {"%ld", false, "no sizes"},
        {"%5%", false, "a % with a width"},
        {"%p", false, "no p conversion"},
        {"%F", false, "no F conversion"},
        {"%", false, "ends in a directive"},
    },
    {
        {"%s has %d items", "%s hat %d Dinge", TFormatFault::None, "the same directives"},
        {"%d", "%x", TFormatFault::None, "every integer conversion is one type"},
        {"%e", "%g", TFormatFault::None, "every float conversion is one type"},
        {"%d", "%f", TFormatFault::Differ, "an integer given as a float"},
        {"%d", "%c", TFormatFault::Differ, "an integer given as a character"},
        {"%s", "%q", TFormatFault::Differ, "a string given quoted"},
        {"%s %d", "%d %s", TFormatFault::Differ, "no reordering"},
        {"%d", "%d %d", TFormatFault::Differ, "an argument added"},
        {"%d", "%1$d", TFormatFault::Invalid, "a form with a position"},
        {"%d", "%-5d", TFormatFault::None, "a flag in a form (msgfmt 0.21 finds it no format string)", false, true},
        {"%s %d", "%s", TFormatFault::Differ, "no argument may be left out, not even for one count", true},
    },
};

} // namespace formats::cases
