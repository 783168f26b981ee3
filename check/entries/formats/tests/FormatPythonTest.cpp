#include "FormatCases.h"

#include "FormatLanguage.h"

#include <gtest/gtest.h>

#include <string>

namespace formats::cases {

using enum TFormatFault;

const TFormatTable PythonTable{
    "python",
    {
        {"no directive at all", true, "plain text"},
        {"%s and %d and %5.2f and %-#x and %c and %r and %%", true, "every class of conversion"},
        {"%(name)s has %(count)d", true, "named directives"},
        {"%(a(b)c)s", true, "Python counts parentheses in a key"},
        {"%()s", true, "an empty key"},
        {"%*d %.*f", true, "star width and precision take arguments of the tuple"},
        {"%hd %ld %Lf", true, "one length modifier is ignored"},
        {"100%% and %5%", true, "a percent with flags takes nothing"},
        {"%a", true, "ascii(), new in Python 3 (msgfmt 0.21 does not know it)"},
        {"%", false, "ends inside a directive"},
        {"%5.", false, "ends after the precision's dot"},
        {"%(name", false, "unterminated key"},
        {"%(a)s %s", false, "named and unnamed together"},
        {"%(a)s %*d", false, "a star in a text that takes a mapping"},
        {"%(a)*d", false, "a star with a key"},
        {"%y", false, "unknown conversion"},
        {"%lld", false, "two length modifiers"},
        {"%5.3.2d", false, "two precisions"},
        {"%(a)s %(a)d", false, "one key of two types"},
        {"%(a)d %(a)%", false, "a key used by a conversion and by a percent"},
        {"%(a)s %(a)r", true, "s and r are both any object"},
        {"%(a)d %(a)i", true, "d and i are both integers"},
    },
    {
        {"%(name)s", "%(nom)s", Differ, "a named argument renamed"},
        {"%(name)s", "%(name)s et %(name)s", None, "a named argument used twice"},
        {"%(a)s %(a)s", "%(a)s", None, "a named argument used once of twice"},
        {"%(a)s %(b)d", "%(b)d %(a)s", None, "named arguments reordered"},
        {"%(a)s", "%(a)s %(b)s", Differ, "the form adds a name"},
        {"x", "%(a)%", Differ, "a named percent still needs its key"},
        {"%(a)s %(b)s", "%(a)s", Differ, "the form leaves a name out"},
        {"%(a)s", "%(a)d", Differ, "a named argument of another type"},
        {"%(a)%", "%(a)s", Differ, "a named percent is not a conversion"},
        {"%(a)s", "%s", Differ, "the identifier takes a mapping, the form a tuple"},
        {"%s", "%(a)s", Differ, "the identifier takes a tuple, the form a mapping"},
        {"%s %d", "%s %d", None, "the same tuple"},
        {"%s %d", "%d %s", Differ, "unnamed arguments cannot be reordered"},
        {"%d", "%i", None, "d and i are integers"},
        {"%d", "%x", None, "x is an integer too"},
        {"%e", "%f", None, "e and f are floats"},
        {"%s", "%r", None, "s and r take any object"},
        {"%s", "%5s", None, "width and flags are the form's own"},
        {"%d", "%ld", None, "a length modifier changes nothing"},
        {"%c", "%d", Differ, "a character is not an integer"},
        {"%c", "%s", Differ, "a character is not any object"},
        {"%e", "%d", Differ, "a float is not an integer"},
        {"%s", "%s %s", Differ, "one argument more"},
        {"%s %s", "%s", Differ, "one argument fewer"},
        {"abc", "%d", Differ, "an identifier without directives takes no argument"},
        {"%*d", "%d %d", None, "a star is an integer of the tuple"},
        {"%.*f", "%d %d", Differ, "the star's integer, then a float"},
        {"%s", "%*s", Differ, "a star adds an argument"},
        {"%s %%", "%s %5%", None, "percents take nothing"},
        {"%", "%d", None, "an identifier that is no format string holds the form to nothing"},
        {"%s", "%", Invalid, "the form ends inside a directive"},
        {"%s", "%y", Invalid, "the form's conversion is unknown"},
        {"x", "%(a)s %s", Invalid, "the form mixes named and unnamed"},
        {"%(n)d file", "one file", None, "the count's named integer left out", true},
        {"%(n)s file", "one file", None, "the count's named any-object left out", true},
        {"%(n)d %(f)s file", "%(f)s", None, "one named argument left out", true},
        {"%(n)d %(f)s file", "one file", Differ, "two named arguments left out (msgfmt allows it)", true},
        {"%(n)f file", "one file", Differ, "a float cannot be the count (msgfmt allows it)", true},
        {"%(n)d file", "%(n)d %(x)d file", Differ, "adding a name is no leaving out", true},
        {"%d file", "one file", Differ, "a tuple is taken whole, even for one count", true},
        {"%s %d file", "%s one file", Differ, "not even the last of a tuple", true},
    },
};

} // namespace formats::cases

namespace {

using namespace formats;

TEST(PythonFormat, DeepKeysAreCountedNotRecursed)
{
    const TFormatLanguage& language = *FindFormatLanguage("python");
    EXPECT_EQ(language.Parse("%(" + std::string(4 << 20, '('), false), nullptr);
    EXPECT_NE(language.Parse("%(" + std::string(1 << 20, '(') + std::string((1 << 20) + 1, ')') + "s", true), nullptr);
}

} // namespace
