// sh-printf-format: the format strings of printf_gettext and of the shell's
// printf, "%[N$][flags][width][.precision]C" without '*' or sizes; numbered
// directives take every argument by its number or none does.
#include "FormatUnits.h"
#include "PrintfDirectives.h"

namespace formats {

namespace {

enum TType : TPrintfType
{
    tyChar = 1,
    tyString,
    tyInt,
    tyUnsigned,
    tyFloat,
};

TPrintfType conversion(char c)
{
    switch (c) {
    case 'c':
        return tyChar;
    case 's':
        return tyString;
    case 'd':
    case 'i':
        return tyInt;
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        return tyUnsigned;
    case 'a':
    case 'A':
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
        return tyFloat;
    default: // a '%' after flags or a width too
        return 0;
    }
}

bool countable(TPrintfType type)
{
    return type == tyInt || type == tyUnsigned;
}

constexpr TPrintfSyntax syntax{
    .Flags = "#0- +",
    .Stars = false,
    .StarType = 0,
    .Conversion = conversion,
    .Numbering = TPrintfNumbering::NoGaps,
};

class TShPrintf final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "sh-printf"; }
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

const TFormatLanguage& ShPrintfFormat()
{
    static const TShPrintf language;
    return language;
}

} // namespace formats
