#include "FormatCases.h"

namespace formats::cases {

using enum TFormatFault;

const TFormatTable KdeTable{
    "kde",
    {
        {"%1 of %2", true, "two directives"},
        {"%2 only", true, "%2 may stand without %1: one number below may be missing"},
        {"%1 and %3", true, "one gap"},
        {"%3 alone", false, "%3 without %1 and %2: two numbers below are missing"},
        {"%1 and %4", false, "%2 and %3 are both missing"},
        {"%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11", true, "numbers of two digits"},
        {"%0, %, %a, 100%, %%", true, "'%' without a number from 1 on is text"},
        {"%99999999999999999999", false, "a huge number wants every number below it"},
        {"%3 alone", false, "a form is read by the same rules", true},
    },
    {
        {"%1 of %2", "%2 sur %1", None, "reordered"},
        {"%1", "%1 (%1)", None, "a number used twice"},
        {"%1 and %3", "%3 et %1", None, "the identifier's gap kept"},
        {"%1 of %2", "%1", Differ, "%2 left out of a form for every count"},
        {"%1 of %2", "x", Differ, "both left out"},
        {"%1", "%1 %2", Differ, "the form takes an argument that the identifier has not"},
        {"%1", "%01", Differ, "%01 is no directive: %1 is missing"},
        {"%L1", "%1", Differ, "%L1 is no directive"},
        {"%%1", "x", Differ, "%% is no escape: %1 follows the first '%'"},
        {"%1 of %2", "%1", None, "a single count may leave out %2", true},
        {"%1 of %2", "%2", None, "or %1: any one argument", true},
        {"%1 of %2", "x", Differ, "but only one", true},
        {"%1 %2 %3", "%1 %3", None, "the one left out may be in the middle", true},
        {"%1 %2 %3", "%3", Invalid, "%3 alone is no valid string, whatever it serves", true},
        {"%1 of %2", "%2 %3", Differ, "a single count lets nothing be added", true},
        {"%1 and %4", "x", None, "an identifier that is no valid string holds the form to nothing"},
    },
};

} // namespace formats::cases
