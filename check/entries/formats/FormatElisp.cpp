// elisp-format: Emacs Lisp's `format`. "%[N$][-+ #0][W|*][.[P|*]]C" with C
// one of s S (any object), d i o x X (integer), e f g E G (floating), c
// (character) or '%'; '*' takes an integer argument.
#include "FormatUnits.h"
#include "LispPercentDirectives.h"

namespace formats {

namespace {

char elispKind(char conversion)
{
    switch (conversion) {
    case 's':
    case 'S':
    case 'c':
        return conversion;
    case 'd':
    case 'i':
    case 'o':
    case 'x':
    case 'X':
        return 'i';
    case 'e':
    case 'f':
    case 'g':
    case 'E':
    case 'G':
        return 'f';
    default:
        return 0;
    }
}

constexpr lisp::TPercentSyntax elispSyntax{"-+ #0", true, elispKind};

class TElisp final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "elisp"; }
    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        return lisp::ParsePercent(elispSyntax, text);
    }
    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override
    {
        return lisp::ComparePercent(identifier, form, mayOmitCount);
    }
};

} // namespace

const TFormatLanguage& ElispFormat()
{
    static const TElisp language;
    return language;
}

} // namespace formats
