// lua-format: Lua's string.format, directives "%[flags][width][.precision]C"
// without positions, '*' or sizes.
#include "FormatUnits.h"
#include "PrintfDirectives.h"

namespace formats {

namespace {

enum TType : TPrintfType
{
    tyChar = 1,
    tyInteger,
    tyFloat,
    tyString,
    tyQuoted,
};

TPrintfType conversion(char c)
{
    switch (c) {
    case 'c':
        return tyChar;
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        return tyInteger;
    case 'a':
    case 'A':
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
        return tyFloat;
    case 's':
        return tyString;
    case 'q':
        return tyQuoted;
    default: // a '%' after flags or a width too
        return 0;
    }
}

// string.format takes the flags of C's printf, which msgfmt 0.21 does not
// know ("%-5d" is no format string to it).
constexpr TPrintfSyntax syntax{
    .Flags = "-+ #0",
    .Stars = false,
    .StarType = 0,
    .Conversion = conversion,
    .Numbering = TPrintfNumbering::Unnumbered,
};

class TLua final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "lua"; }
    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override { return ParsePrintf(text, syntax); }
    bool ParseInto(std::string_view text, bool, std::unique_ptr<TDirectives>& into) const override
    {
        return ParsePrintfInto(text, syntax, into);
    }
    // A translation keeps every argument: string.format has no positions
    // to skip one by.
    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override
    {
        return PrintfCompare(identifier, form, mayOmitCount, nullptr);
    }
};

} // namespace

const TFormatLanguage& LuaFormat()
{
    static const TLua language;
    return language;
}

} // namespace formats
