#include "FormatCases.h"

namespace formats::cases {

using enum TFormatFault;

// Go's fmt as Go 1.19 runs it; msgfmt 0.21 knows no go-format.
const TFormatTable GoTable{
    "go",
    {
        {"%s has %d files, 100%%", true, "verbs in order and a '%'"},
        {"%[2]s %[1]d", true, "argument indexes"},
        {"%-+# 08.3f %*d %.*s %5%", true, "flags, widths, precisions, '*'"},
        {"%[2]*[1]d %.[2]*[1]d", true, "'*' taking an indexed argument"},
        {"%v %T %t %b %c %d %o %O %q %x %X %U %e %E %f %F %g %G %s %p %w", true, "every verb"},
        {"%[1]d %[1]x", true, "one argument, two verbs that integers suit"},
        {"%[1]d %[1]s", false, "no one type suits both %d and %s"},
        {"%z", false, "an unknown verb"},
        {"%é", false, "a verb beyond ASCII"},
        {"50%", false, "a '%' at the end"},
        {"%[0]d", false, "indexes start at 1"},
        {"%[x]d %[]d", false, "an index must be a number"},
        {"%[1d", false, "an unclosed index"},
        {"%[3]2d", false, "an index followed by width digits"},
        {"%[3].2d", false, "an index followed by a precision"},
        {"%5.", false, "a '.' at the end is a verb, an unknown one, in a form too", true},
    },
    {
        {"%s has %d files", "%s a %d fichiers", None, "the same verbs"},
        {"%s has %d files", "%[2]d fichiers dans %[1]s", None, "a form may index what its identifier does not"},
        {"%[2]s %[1]d", "%d %s", None, "and the other way round"},
        {"%d", "%x", None, "%x suits every integer that %d does"},
        {"%d", "%v", None, "%v suits anything"},
        {"%s", "%q", None, "%q suits strings and their methods as %s does"},
        {"%*d", "%d %d", None, "'*' takes an int"},
        {"%v", "%d", Differ, "%d does not suit everything that %v does"},
        {"%d", "%s", Differ, "an integer against a string"},
        {"%f", "%d", Differ, "a float against an integer"},
        {"%x", "%d", Differ, "%x takes strings too, %d does not"},
        {"%s has %d files", "%d %s", Differ, "in order, swapped: verbs that do not suit"},
        {"%s %s", "%s", Differ, "an argument left out: fmt would add it as EXTRA"},
        {"%s", "%s %s", Differ, "the form takes an argument that the identifier has not"},
        {"%[2]d", "%d", Differ, "the identifier skips argument 1, the form takes it"},
        {"%s has %d files", "%[1]s a un fichier", None,
         "a single count may leave out an integer where an index is used", true},
        {"%d files in %s", "un fichier dans %[2]s", None, "any one of them", true},
        {"%s has %d files", "%s a un fichier", Differ, "without an index fmt would add the count as EXTRA", true},
        {"%d files in %s", "un fichier dans %s", Differ, "without an index %s would take the count", true},
        {"%s has %d files", "%[2]d", Differ, "a string may not be left out", true},
        {"%d of %d", "%[1]d", None, "one of two integers", true},
        {"%d of %d", "x %[1]%", Differ, "but not both", true},
        {"%d", "%", Invalid, "a '%' at the end of the form"},
        {"%z", "x", None, "an identifier that is no valid string holds the form to nothing"},
    },
};

} // namespace formats::cases
