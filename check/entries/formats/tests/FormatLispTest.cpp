#include "FormatCases.h"

#include "FormatLanguage.h"

#include <gtest/gtest.h>

#include <string>

namespace formats::cases {

const TFormatTable LispTable{
    "lisp",
    {
        {"no directives at all", true, "plain text"},
        {"~a ~S ~W ~D ~b ~O ~X ~R ~P ~C ~F ~E ~G ~$ ~% ~& ~| ~~ ~T ~* ~? ~_ ~I ~^ ~/pkg:fn/ ~!", true,
         "every simple directive, either case"},
        {"~\n  indented", true, "a tilde before a newline"},
        {"~5,'0D ~3,-4,,'*@:S ~+2D ~#D ~v,vA", true, "numbers, signs, characters, V and # as parameters"},
        {"~1,,,,,,A", true, "empty parameters past the last one"},
        {"~::D ~@:@D", true, "modifiers given twice"},
        {"~[a~;b~:;c~] ~:[no~;yes~] ~@[~A~] ~#[none~;one~:;more~]", true, "the conditionals"},
        {"~{~A~^, ~} ~:{~A~} ~@{~A~} ~:@{~A~:} ~{~}", true, "the iterations, one taking its format string"},
        {"~(~A~) ~<~A~;~A~> ~<~A~:>", true, "case conversion, justification, a logical block"},
        {"~D~:*~R ~A~:*~S", true, "one argument twice, as kinds that share values"},
        {"~C~#[~:*~D~]", true, "a clause no arguments can choose is left out"},
        {"~{~D~:*~C~}", true, "an iteration whose body cannot run takes an empty list"},
        {"~D~^~:*~C", true, "what cannot follow a '~^' means the arguments end there"},
        {"~V%~:*~F", true,
         "an integer or nil that must be a real is an integer (msgfmt 0.21 refuses the text, wrongly)"},
        {"~", false, "ends after the tilde"},
        {"abc~5", false, "ends in the parameters"},
        {"~:", false, "ends after a modifier"},
        {"~'", false, "ends in a character parameter"},
        {"~+D", false, "a sign without digits"},
        {"~5:,6D", false, "a parameter after the modifiers"},
        {"~H ~Y ~K ~.", false, "unknown directives"},
        {"~'xD", false, "a character where a number is expected"},
        {"~,5D", false, "a number where a character is expected"},
        {"~1,2,3,4,5A ~5P ~#C", false, "more parameters than the directive has"},
        {"~/fn", false, "an unterminated function name"},
        {"~D~:*~C", false, "one argument as two kinds that share no value"},
        {"~V%~:*~{~}", false, "an integer or nil taken as a format string"},
        {"~!~:*~D", false, "a function taken as an integer (msgfmt 0.21 lets it pass)"},
        {"~[a~;b", false, "an unterminated conditional"},
        {"a~]", false, "a close without an open"},
        {"~{~A~)", false, "closed by the wrong directive"},
        {"~(a~;b~)", false, "'~;' outside a conditional or justification"},
        {"~[a~:;b~;c~]", false, "'~:;' before the last clause"},
        {"~:[a~]", false, "'~:[' needs two clauses"},
        {"~@[a~;b~]", false, "'~@[' takes one clause"},
        {"~:@[a~]", false, "'~:@[' mixes both tests"},
        {"~0[~]~(~{~<~[", false, "read alike as a form", true},
    },
    {
        {"~A of ~D", "~A von ~D", TFormatFault::None, "the same directives"},
        {"~A", "~S", TFormatFault::None, "two ways to print any object"},
        {"~D", "~:D", TFormatFault::None, "modifiers do not change the kind"},
        {"~D", "~R", TFormatFault::None, "both integers"},
        {"~F", "~$", TFormatFault::None, "both reals"},
        {"~D", "~5,'0D", TFormatFault::None, "constant parameters take nothing"},
        {"~D", "~#D", TFormatFault::None, "'#' takes nothing"},
        {"~D file~:P", "~D Datei~:*~[en~;~:;en~]", TFormatFault::None,
         "'~:P' and '~:*' look at the same argument again"},
        {"~A~A", "~*~A", TFormatFault::None, "a skipped argument is still needed"},
        {"~A~A", "~1@*~A~0@*~A", TFormatFault::None, "reordered by going to arguments"},
        {"~A", "~A~*", TFormatFault::None, "skipping past the last one needs nothing more"},
        {"~A", "~:[~A~;~]", TFormatFault::None, "a clause's extra argument is not needed"},
        {"~[a~;b~]", "~A", TFormatFault::None, "the selector is any object; no clause may be chosen"},
        {"~@[~D~]", "~V%", TFormatFault::None, "both an integer or nil"},
        {"~A~^~A", "~A", TFormatFault::None, "after '~^' any object may be left out"},
        {"~{~A~^, ~}", "~{~S~}", TFormatFault::None, "both go through a list of anything"},
        {"~?", "~{~}", TFormatFault::None, "both take a format string and its arguments"},
        {"~:[~A~;~]~D", "~:[~A~;~]~A", TFormatFault::None, "after clauses that take different counts nothing is known"},
        {"~A ~D", "~D ~A", TFormatFault::Differ, "the kinds in another order"},
        {"~D", "~F", TFormatFault::Differ, "an integer against any real"},
        {"~C", "~A", TFormatFault::Differ, "a character against any object"},
        {"~A", "~A~A", TFormatFault::Differ, "an argument added"},
        {"~A ~A", "~A", TFormatFault::Differ, "an argument left out"},
        {"~A", "x~2*", TFormatFault::Differ, "skipping two needs nothing"},
        {"~D ~:P", "~D ~P", TFormatFault::Differ, "'~:P' takes the previous argument"},
        {"~VD", "~D~D", TFormatFault::Differ, "a V parameter is an integer or nil"},
        {"~A~^~D", "~A~^~A", TFormatFault::Differ, "an optional argument's kind still counts"},
        {"~C~:[~:*~D~;~A~]", "~C~A", TFormatFault::Differ, "the false clause sees nil, so only the true one counts"},
        {"~[~D~;~C~]", "~:[~D~;~C~]", TFormatFault::Differ, "without '~:;' no clause may be chosen"},
        {"~{~A~}", "~A", TFormatFault::Differ, "a list against any object"},
        {"~{~*~}", "~{~A~}", TFormatFault::None, "skipping one a round is taking one (msgfmt 0.21 crashes here)"},
        {"~{~A~}", "~{~D~}", TFormatFault::Differ, "the list's elements differ in kind"},
        {"~{~A ~A~}", "~{~A~}", TFormatFault::Differ, "two elements a round against one"},
        {"~{~D~^~D~}", "~{~D~}", TFormatFault::Differ, "a round of two that may stop after one"},
        {"~:{~A~}", "~{~A~}", TFormatFault::Differ, "a list of lists against a list"},
        {"~@{~A~}", "~{~A~}", TFormatFault::Differ, "the arguments left against one list"},
        {"~@{~D~}", "~@{~A~}", TFormatFault::Differ, "the arguments left differ in kind"},
        {"~@{~S~}", "x", TFormatFault::None, "any number of objects is anything"},
        {"~D~^~:*~C", "~D~^~:*~C~A", TFormatFault::None, "both need exactly one integer"},
        {"~D~^~:*~C", "~D", TFormatFault::Differ, "exactly one integer against one or more arguments"},
        {"~:[~A~;~]", "~A~A", TFormatFault::Differ, "the second is needed in only one clause"},
        {"~A", "~[~A", TFormatFault::Invalid, "the form is no format string"},
        {"~D~:*~C", "~A", TFormatFault::None, "an identifier that is no format string holds to nothing"},
        {"~D file~:P", "one file", TFormatFault::Differ,
         "even for one count: msgfmt's plural check lets a form leave no argument out", true},
        {"~D ~A", "~*~A", TFormatFault::Differ, "nor skip the count", true},
        {"~A ~D", "~A ~D", TFormatFault::None, "the same directives for one count", true},
    },
};

} // namespace formats::cases

namespace {

using formats::FindFormatLanguage;

// Constructs nested far beyond any real text are refused, without exhausting
// the stack; as deep as a text would nest them they are read.
TEST(FormatLisp, NestingIsBounded)
{
    for (const char* name : {"lisp", "scheme"}) {
        const formats::TFormatLanguage* language = FindFormatLanguage(name);
        ASSERT_NE(language, nullptr);
        for (const char* open : {"~{", "~(", "~[", "~@[", "~:["}) {
            std::string deep;
            for (int i = 0; i < 1000000; ++i)
                deep += open;
            EXPECT_EQ(language->Parse(deep, true), nullptr) << name << " " << open;
        }
        std::string nested;
        for (int i = 0; i < 50; ++i)
            nested += "~{";
        nested += "~A";
        for (int i = 0; i < 50; ++i)
            nested += "~}";
        EXPECT_NE(language->Parse(nested, false), nullptr) << name;
    }
}

// Many clauses, many conditionals over many arguments, and huge argument
// numbers are read without quadratic work or allocating for every argument
// number.
TEST(FormatLisp, LargeTextsStayCheap)
{
    const formats::TFormatLanguage* language = FindFormatLanguage("lisp");
    ASSERT_NE(language, nullptr);
    std::string many;
    for (int i = 0; i < 20000; ++i)
        many += "~A";
    std::string clauses = many + "~[";
    for (int i = 0; i < 200000; ++i)
        clauses += "~;";
    clauses += "~]";
    EXPECT_NE(language->Parse(clauses, false), nullptr);
    std::string conditionals = many;
    for (int i = 0; i < 20000; ++i)
        conditionals += "~0@*~:[~A~;~D~]";
    EXPECT_NE(language->Parse(conditionals, false), nullptr);
    EXPECT_EQ(language->Parse("~1000000000@*~A", false), nullptr);
    EXPECT_NE(language->Parse("~1000000000@*~0@*~A", false), nullptr);
    EXPECT_NE(language->Parse(std::string(1000000, '('), false), nullptr);
}

} // namespace
