// lisp-format: Common Lisp's FORMAT. "~" then parameters (a number, 'c, V
// for an argument, # for the count of arguments left) separated by commas,
// the modifiers ':' and '@', and the directive's character; "~/name/" calls
// a function. See LispTildeDirectives.h for what the directives ask of the
// arguments.
#include "FormatUnits.h"
#include "LispTildeDirectives.h"

namespace formats {

namespace {

using lisp::TTildeAction;
using lisp::TTildeDirective;
namespace kinds = lisp::kinds;

constexpr TTildeDirective object{"iiic", TTildeAction::Take, kinds::Any};      // ~A ~S
constexpr TTildeDirective write{"", TTildeAction::Take, kinds::Any};           // ~W
constexpr TTildeDirective radix{"icci", TTildeAction::Take, kinds::Integer};   // ~D ~B ~O ~X
constexpr TTildeDirective number{"iicci", TTildeAction::Take, kinds::Integer}; // ~R
constexpr TTildeDirective plural{"", TTildeAction::Plural, kinds::Any};
constexpr TTildeDirective character{"", TTildeAction::Take, kinds::Character};
constexpr TTildeDirective fixed{"iiicc", TTildeAction::Take, kinds::Real};         // ~F
constexpr TTildeDirective exponential{"iiiiccc", TTildeAction::Take, kinds::Real}; // ~E ~G
constexpr TTildeDirective money{"iiic", TTildeAction::Take, kinds::Real};          // ~$
constexpr TTildeDirective repeat{"i", TTildeAction::Nothing};                      // ~% ~& ~| ~~ ~I
constexpr TTildeDirective tabulate{"ii", TTildeAction::Nothing};
constexpr TTildeDirective plain{"", TTildeAction::Nothing}; // ~_ ~newline
constexpr TTildeDirective skip{"i", TTildeAction::Skip};
constexpr TTildeDirective indirect{"", TTildeAction::Indirect};
constexpr TTildeDirective call{"*", TTildeAction::Take, kinds::Function}; // ~!
constexpr TTildeDirective escape{"xxx", TTildeAction::Escape};
constexpr TTildeDirective condition{"i", TTildeAction::Condition};
constexpr TTildeDirective iteration{"i", TTildeAction::Iteration};
constexpr TTildeDirective caseConversion{"", TTildeAction::Case};
constexpr TTildeDirective justify{"iiic", TTildeAction::Justify};
constexpr TTildeDirective separator{"ii", TTildeAction::Separator};
constexpr TTildeDirective closeCondition{"", TTildeAction::CloseCondition};
constexpr TTildeDirective closeIteration{"", TTildeAction::CloseIteration};
constexpr TTildeDirective closeCase{"", TTildeAction::CloseCase};
constexpr TTildeDirective closeJustify{"", TTildeAction::CloseJustify};

const TTildeDirective* findLisp(char name)
{
    switch (name) {
    case 'A':
    case 'S':
        return &object;
    case 'W':
        return &write;
    case 'D':
    case 'B':
    case 'O':
    case 'X':
        return &radix;
    case 'R':
        return &number;
    case 'P':
        return &plural;
    case 'C':
        return &character;
    case 'F':
        return &fixed;
    case 'E':
    case 'G':
        return &exponential;
    case '$':
        return &money;
    case '%':
    case '&':
    case '|':
    case '~':
    case 'I':
        return &repeat;
    case 'T':
        return &tabulate;
    case '_':
    case '\n':
        return &plain;
    case '*':
        return &skip;
    case '?':
        return &indirect;
    case '!':
        return &call;
    case '^':
        return &escape;
    case '[':
        return &condition;
    case '{':
        return &iteration;
    case '(':
        return &caseConversion;
    case '<':
        return &justify;
    case ';':
        return &separator;
    case ']':
        return &closeCondition;
    case '}':
        return &closeIteration;
    case ')':
        return &closeCase;
    case '>':
        return &closeJustify;
    default:
        return nullptr;
    }
}

constexpr lisp::TTildeDialect lispDialect{findLisp, true};

class TLisp final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "lisp"; }
    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        return lisp::ParseTilde(lispDialect, text);
    }
    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override
    {
        return lisp::CompareTilde(identifier, form, mayOmitCount);
    }
};

} // namespace

const TFormatLanguage& LispFormat()
{
    static const TLisp language;
    return language;
}

} // namespace formats
