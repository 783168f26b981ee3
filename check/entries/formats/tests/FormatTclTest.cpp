#include "FormatCases.h"

namespace formats::cases {

using enum TFormatFault;

const TFormatTable TclTable{
    "tcl",
    {
        {"%s has %d files, 100%%", true, "unnumbered directives and an escaped '%'"},
        {"%2$s %1$d", true, "numbered directives"},
        {"%-+ 0#8.3f %*d %.*s %hd %lx %c %G %i", true, "flags, width, precision, '*', sizes"},
        {"%1$s %3$s", true, "positions may leave a gap"},
        {"%1$s %1$s", true, "a position used twice with one type"},
        {"%s %2$s", false, "numbered and unnumbered mixed"},
        {"%1$s %1$d", false, "one position with two types"},
        {"%0$s", false, "position 0"},
        {"%1$*2$d", false, "a '*' takes no position of its own"},
        {"100%", false, "a directive cut short"},
        {"%5%", false, "\"%%\" takes nothing between"},
        {"%lld %hhd %Ld %zd", false, "one size letter, 'h' or 'l' only"},
        {"%b %a %p %n %F", false, "conversions Tcl 8.4 has not, as msgfmt 0.21 reads them"},
        {"%y", false, "an unknown conversion in a form", true},
    },
    {
        {"%s has %d files", "%s a %d fichiers", None, "the same directives"},
        {"%s has %d files", "%2$d fichiers dans %1$s", None, "a form may number what its identifier does not"},
        {"%1$s %2$d", "%s %d", None, "and the other way round"},
        {"%d", "%i", None, "d and i are the same int"},
        {"%d", "%ld", None, "'l' changes nothing"},
        {"%u", "%x", None, "unsigned, in another base"},
        {"%f", "%G", None, "floats alike"},
        {"%*d", "%d %d", None, "'*' takes an int argument"},
        {"%1$*d", "%1$d %2$d", None, "a numbered '*' is the directive's position, the value the next one"},
        {"%1$s", "%1$s (%1$s)", None, "a position used twice"},
        {"%s has %d files", "%d %s", Differ, "unnumbered, swapped: other types"},
        {"%d", "%u", Differ, "int against unsigned"},
        {"%d", "%hd", Differ, "int against short"},
        {"%s", "%c", Differ, "a string against a character"},
        {"%s has %d files", "%s", Differ, "%d left out of a form for every count"},
        {"x", "%s", Differ, "the form takes an argument that the identifier has not"},
        {"%s has %d files", "%s a un fichier", None, "a single count may leave out the last, an int", true},
        {"%d files in %s", "un fichier dans %2$s", None, "or, by position, the first", true},
        {"%d files in %s", "un fichier dans %s", Differ, "unnumbered, %s would take the count", true},
        {"%s has %d files", "%2$d", Differ, "a string may not be left out (msgfmt would let it)", true},
        {"%d of %d", "x", Differ, "not two (msgfmt would let it)", true},
        {"%s %d", "%1$s %2$d %3$d", Differ, "a single count lets nothing be added", true},
        {"%d", "%lld", Invalid, "the form is no valid string"},
        {"%s %2$s", "x", None, "an identifier that is no valid string holds the form to nothing"},
    },
};

} // namespace formats::cases
