#include "FormatCases.h"

namespace formats::cases {

using enum TFormatFault;

const TFormatTable QtTable{
    "qt",
    {
        {"%1 of %2", true, "two simple directives"},
        {"100% sure, %", true, "a '%' that starts no directive is text: every text is valid"},
        {"%L1 %12 %02 %0", true, "L, two digits, a leading zero and %0 are directives too"},
        {"%1 and %1 again", true, "a number may be used twice"},
        {"%n items", true, "%n belongs to qt-plural-format", true},
    },
    {
        {"%1 of %2", "%2 sur %1", None, "reordered"},
        {"%1 and %1", "%1", None, "a repeated number counts once"},
        {"%1", "%1 (%1)", None, "the form may repeat a number"},
        {"%1 %3", "%3 %1", None, "numbers need not run without a gap"},
        {"no directive", "aucune", None, "neither has a directive"},
        {"%1 of %2", "%1", Differ, "%2 left out"},
        {"%1 of %2", "%1", Differ, "no argument may be left out, even for a single count", true},
        {"%1", "%1 %2", Differ, "the form takes an argument that the identifier has not"},
        {"%1", "%2", Differ, "another number"},
        {"%02", "%2", None, "%02 is argument 2, not text"},
        {"%02", "x", Differ, "%02 is argument 2: leaving it out is a fault"},
        {"%0", "x", Differ, "%0 is an argument"},
        {"%12", "%1", Differ, "two digits: %12 is argument 12, not 1 and a '2'"},
        {"%100", "%10", None, "at most two digits: %100 is %10 and a '0'"},
        {"%%1", "%1", None, "Qt has no %% escape: the second '%' starts %1"},
        {"%LL1", "%1", Differ, "one L only: %LL1 is no directive"},
        {"%n %1", "%1", None, "%n is no qt-format directive"},
        {"%1", "%L1", NotSimple, "the identifier suits several-argument arg(), the form's L does not"},
        {"%1 %2", "%L1 %2", NotSimple, "one directive with L makes the form not simple"},
        {"%1", "%01", NotSimple, "%01 is argument 1 in two digits, not simple"},
        {"%9", "%09", NotSimple, "a leading zero makes two digits"},
        {"%L1 %2", "%1 %2", None, "a form simpler than its identifier serves"},
        {"%12", "%12", None, "an identifier that is not simple holds the form to its numbers only"},
        {"%L1", "%L1", None, "L in both"},
        {"%1 %2", "%L1", Differ, "other numbers and not simple: the worse fault is said (msgfmt names the L first)"},
    },
};

} // namespace formats::cases
