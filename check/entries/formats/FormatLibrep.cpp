// librep-format: librep's `format`. "%[N$][-^0+ ][W][.P]C" with C one of s S
// (any object), d o x X (integer), c (character) or '%'.
#include "FormatUnits.h"
#include "LispPercentDirectives.h"

namespace formats {

namespace {

char librepKind(char conversion)
{
    switch (conversion) {
    case 's':
    case 'S':
    case 'c':
        return conversion;
    case 'd':
    case 'o':
    case 'x':
    case 'X':
        return 'i';
    default:
        return 0;
    }
}

constexpr lisp::TPercentSyntax librepSyntax{"-^0+ ", false, librepKind};

class TLibrep final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "librep"; }
    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        return lisp::ParsePercent(librepSyntax, text);
    }
    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override
    {
        return lisp::ComparePercent(identifier, form, mayOmitCount);
    }
};

} // namespace

const TFormatLanguage& LibrepFormat()
{
    static const TLibrep language;
    return language;
}

} // namespace formats
