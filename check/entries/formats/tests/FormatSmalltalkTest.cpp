#include "FormatCases.h"

namespace formats::cases {

using enum TFormatFault;

const TFormatTable SmalltalkTable{
    "smalltalk",
    {
        {"%1 of %2, 100%%", true, "two directives and an escaped '%'"},
        {"%3 only, %1 %1", true, "gaps and repeats are allowed"},
        {"%%1", true, "%% is a '%': \"1\" is text"},
        {"%10", true, "one digit: %1 and a '0'"},
        {"%0", false, "0 is no argument"},
        {"100%", false, "a '%' at the end"},
        {"%a", false, "a '%' before a letter"},
        {"%L1", false, "no flags"},
        {"%1%", false, "an unfinished directive in a form too", true},
    },
    {
        {"%1 of %2", "%2 sur %1", None, "reordered"},
        {"%1 and %1", "%1", None, "a repeated number counts once"},
        {"%1 %3", "%3 %1", None, "the identifier's gap kept"},
        {"%1 of %2", "%1", Differ, "%2 left out"},
        {"%1", "%1 %2", Differ, "the form takes an argument that the identifier has not"},
        {"%1", "%%1", Differ, "an escaped '%' is no directive"},
        {"%1 of %2", "%2", None, "a single count may leave out any one argument", true},
        {"%1 %2 %3", "%3", Differ, "but not two (msgfmt would let it)", true},
        {"%1", "50%", Invalid, "a '%' at the end of the form"},
        {"50%", "%1", None, "an identifier that is no valid string holds the form to nothing"},
    },
};

} // namespace formats::cases
