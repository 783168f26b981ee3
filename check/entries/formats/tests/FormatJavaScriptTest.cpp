#include "FormatCases.h"

namespace formats::cases {

using enum TFormatFault;

const TFormatTable JavaScriptTable{
    "javascript",
    {
        {"%s has %d files, 100%%", true, "unnumbered directives and an escaped '%'"},
        {"%2$s %1$d", true, "numbered directives"},
        {"%-+ 08.3f %c %b %o %x %X %j %.s", true, "flags, width, precision and every conversion"},
        {"%1$s %3$s %1$s", true, "a gap, a position used twice"},
        {"%s %2$s", false, "numbered and unnumbered mixed"},
        {"%1$s %1$d", false, "one position with two types"},
        {"%0$s", false, "position 0"},
        {"%*d", false, "no '*'"},
        {"%#x", false, "no '#' flag"},
        {"%ld", false, "no size"},
        {"%i %u %e %g", false, "conversions gettext's JavaScript has not"},
        {"100%", false, "a directive cut short"},
        {"%1$% %5% %-.3% %s", true, "'%' is a '%' whatever comes between, and numbers nothing"},
        {"%0$%", false, "but position 0 is no position"},
        {"%s %z", false, "an unknown conversion in a form", true},
    },
    {
        {"%s has %d files", "%s a %d fichiers", None, "the same directives"},
        {"%s has %d files", "%2$d fichiers dans %1$s", None, "a form may number what its identifier does not"},
        {"%d", "%x", None, "integers in another base"},
        {"%5.2f", "%f", None, "width and precision do not matter"},
        {"%s has %d files", "%d %s", Differ, "unnumbered, swapped: other types"},
        {"%d", "%f", Differ, "an integer against a float"},
        {"%s", "%j", Differ, "a string against JSON"},
        {"%s", "%c", Differ, "a string against a character"},
        {"%s %s", "%s", Differ, "the second left out"},
        {"%s", "%s %s", Differ, "the form takes an argument that the identifier has not"},
        {"%s has %d files", "%s a un fichier", None, "a single count may leave out the last, an integer", true},
        {"%d files in %s", "un fichier dans %2$s", None, "or, by position, the first", true},
        {"%d files in %s", "un fichier dans %s", Differ, "unnumbered, %s would take the count", true},
        {"%s", "x", Differ, "a string may not be left out (msgfmt would let it)", true},
        {"%d", "%i", Invalid, "%i is no conversion here"},
        {"%d", "100%", Invalid, "a form cut short"},
        {"%s", "%1$% %s", None, "a numbered '%' takes nothing, so mixes with unnumbered directives"},
        {"%s %2$s", "x", None, "an identifier that is no valid string holds the form to nothing"},
    },
};

} // namespace formats::cases
