#include "FormatCases.h"

namespace formats::cases {

using enum TFormatFault;

const TFormatTable QtPluralTable{
    "qt-plural",
    {
        {"%n files", true, "the count"},
        {"%Ln files", true, "the count in the locale's digits"},
        {"%1 and 100%", true, "nothing but %n is a directive: every text is valid"},
    },
    {
        {"%n files", "%n fichiers", None, "the count in both"},
        {"%n files", "%Ln fichiers", None, "%Ln is the count too"},
        {"%Ln files", "%n fichiers", None, "%n serves for %Ln"},
        {"%n of %n", "%n", None, "the count once or twice is the same"},
        {"%n files", "un fichier", Differ, "the count left out of a form that serves every count"},
        {"%n files", "un fichier", None, "a form for a single count may leave the count out", true},
        {"no count", "%n", Differ, "the form has a count, the identifier has none"},
        {"no count", "%n", Differ, "a single count does not let the form add one", true},
        {"%%n", "x", Differ, "%% is no escape: the second '%' starts %n"},
        {"%LLn", "x", None, "one L only: %LLn is no directive"},
        {"%1 %n", "%n", None, "%1 is no qt-plural-format directive"},
    },
};

} // namespace formats::cases
