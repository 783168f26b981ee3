#include "FormatCases.h"

namespace formats::cases {

using enum TFormatFault;

const TFormatTable ShTable{
    "sh",
    {
        {"$user has ${count} files", true, "both forms of a reference"},
        {"$_a1 and ${_}", true, "names of '_', letters and digits"},
        {"$a-b $a.b ${a}b $aé", true, "a name ends where its characters do"},
        {"no reference", true, "no '$' at all"},
        {"costs 5$", false, "a '$' at the end"},
        {"$1 $$ $* $@ $# $? $!", false, "positional and special parameters"},
        {"$ a", false, "a '$' before a space"},
        {"${}", false, "an empty name"},
        {"${a", false, "an unterminated brace"},
        {"${a-b} ${a:-b} ${a=b} ${a+b} ${a?b}", false, "the shell's brace syntax beyond a name"},
        {"${a b}", false, "a brace holding more than a name"},
        {"$é", false, "a name beyond ASCII, in a form too", true},
    },
    {
        {"$user has $count files", "$count fichiers pour $user", None, "reordered"},
        {"$a", "${a}", None, "braces or not, the same variable"},
        {"$a and $a", "$a", None, "a name used twice counts once"},
        {"$a", "$a, $a", None, "the form may repeat a name"},
        {"$ab", "$a", Differ, "a longer name is another name"},
        {"$A", "$a", Differ, "names are case-sensitive"},
        {"$a $b", "$a", Differ, "a name left out"},
        {"x", "$a", Differ, "the form takes a variable that the identifier has not"},
        {"$a $b", "$b", None, "a single count may leave out any one name", true},
        {"$a $b", "x", Differ, "not two (msgfmt would let it)", true},
        {"$a", "$a $b", Differ, "a single count lets nothing be added", true},
        {"$a", "5$", Invalid, "a '$' at the end of the form"},
        {"costs 5$", "$a", None, "an identifier that is no valid string holds the form to nothing"},
    },
};

} // namespace formats::cases
