// awk-format: gawk's printf, directives "%[N$][flags][width][.precision]C"
// with '*' (or "*N$") widths and precisions and no sizes.
#include "FormatUnits.h"
#include "PrintfDirectives.h"

namespace formats {

namespace {

enum TType : TPrintfType
{
    tyChar = 1,
    tyInt,
    tyUnsigned,
    tyFloat,
    tyString,
};

TPrintfType conversion(char c)
{
    switch (c) {
    case 'c':
        return tyChar;
    case 'd':
    case 'i':
        return tyInt;
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        return tyUnsigned;
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
        return tyFloat;
    case 's':
        return tyString;
    case '%':
        return PrintfNoArgument;
    default:
        return 0;
    }
}

bool countable(TPrintfType type)
{
    return type == tyInt || type == tyUnsigned;
}

constexpr TPrintfSyntax syntax{
    .Flags = "-+ #0",
    .Stars = true,
    .StarType = tyInt,
    .Conversion = conversion,
    .Numbering = TPrintfNumbering::GapsAllowed,
};

class TAwk final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "awk"; }
    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override { return ParsePrintf(text, syntax); }
    bool ParseInto(std::string_view text, bool, std::unique_ptr<TDirectives>& into) const override
    {
        return ParsePrintfInto(text, syntax, into);
    }
    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override
    {
        return PrintfCompare(identifier, form, mayOmitCount, countable);
    }
};

} // namespace

const TFormatLanguage& AwkFormat()
{
    static const TAwk language;
    return language;
}

} // namespace formats
