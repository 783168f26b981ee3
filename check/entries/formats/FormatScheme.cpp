// scheme-format: Guile's (ice-9 format). Parameters and modifiers as Common
// Lisp's FORMAT; its own directives: no ~W, ~/name/ or ~<...~>, but ~Y
// (pretty printing), ~I (a complex number), ~K (as ~?), ~Q, ~! and ~/ that
// take nothing. See LispTildeDirectives.h for what the directives ask of the
// arguments.
#include "FormatUnits.h"
#include "LispTildeDirectives.h"

namespace formats {

namespace {

using lisp::TTildeAction;
using lisp::TTildeDirective;
namespace kinds = lisp::kinds;

constexpr TTildeDirective object{"iiic", TTildeAction::Take, kinds::Any};      // ~A ~S
constexpr TTildeDirective pretty{"", TTildeAction::Take, kinds::Any};          // ~Y
constexpr TTildeDirective radix{"icci", TTildeAction::Take, kinds::Integer};   // ~D ~B ~O ~X
constexpr TTildeDirective number{"iicci", TTildeAction::Take, kinds::Integer}; // ~R
constexpr TTildeDirective plural{"", TTildeAction::Plural, kinds::Any};
constexpr TTildeDirective character{"i", TTildeAction::Take, kinds::Character};
constexpr TTildeDirective fixed{"iiicc", TTildeAction::Take, kinds::Real};         // ~F
constexpr TTildeDirective exponential{"iiiiccc", TTildeAction::Take, kinds::Real}; // ~E ~G
constexpr TTildeDirective money{"iiic", TTildeAction::Take, kinds::Real};          // ~$
constexpr TTildeDirective complex{"iiicc", TTildeAction::Take, kinds::Number};     // ~I
constexpr TTildeDirective repeat{"i", TTildeAction::Nothing};                      // ~% ~& ~| ~~ ~_ ~/
constexpr TTildeDirective tabulate{"iic", TTildeAction::Nothing};
constexpr TTildeDirective plain{"", TTildeAction::Nothing}; // ~Q ~! ~newline
constexpr TTildeDirective skip{"i", TTildeAction::Skip};
constexpr TTildeDirective indirect{"", TTildeAction::Indirect}; // ~? ~K
constexpr TTildeDirective escape{"xxx", TTildeAction::Escape};
constexpr TTildeDirective condition{"i", TTildeAction::Condition};
constexpr TTildeDirective iteration{"i", TTildeAction::Iteration};
constexpr TTildeDirective caseConversion{"", TTildeAction::Case};
constexpr TTildeDirective separator{"", TTildeAction::Separator};
constexpr TTildeDirective closeCondition{"", TTildeAction::CloseCondition};
constexpr TTildeDirective closeIteration{"", TTildeAction::CloseIteration};
constexpr TTildeDirective closeCase{"", TTildeAction::CloseCase};

const TTildeDirective* findScheme(char name)
{
    switch (name) {
    case 'A':
    case 'S':
        return &object;
    case 'Y':
        return &pretty;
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
    case 'I':
        return &complex;
    case '%':
    case '&':
    case '|':
    case '~':
    case '_':
    case '/':
        return &repeat;
    case 'T':
        return &tabulate;
    case 'Q':
    case '!':
    case '\n':
        return &plain;
    case '*':
        return &skip;
    case '?':
    case 'K':
        return &indirect;
    case '^':
        return &escape;
    case '[':
        return &condition;
    case '{':
        return &iteration;
    case '(':
        return &caseConversion;
    case ';':
        return &separator;
    case ']':
        return &closeCondition;
    case '}':
        return &closeIteration;
    case ')':
        return &closeCase;
    default:
        return nullptr;
    }
}

constexpr lisp::TTildeDialect schemeDialect{findScheme, false};

class TScheme final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "scheme"; }
    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        return lisp::ParseTilde(schemeDialect, text);
    }
    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override
    {
        return lisp::CompareTilde(identifier, form, mayOmitCount);
    }
};

} // namespace

const TFormatLanguage& SchemeFormat()
{
    static const TScheme language;
    return language;
}

} // namespace formats
