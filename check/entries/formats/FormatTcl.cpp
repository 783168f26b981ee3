// tcl-format: Tcl's format command. A directive is '%', an optional
// position "N$", flags of "-+ 0#", a width (digits or '*'), a precision
// ('.' and digits or '*'), a size 'h' or 'l', and a conversion: d i (int),
// u o x X (unsigned), c, s, e E f g G (float); "%%" is a '%'. 'h' makes a
// short integer, 'l' changes nothing. Either every directive has a position
// or none has; a '*' takes an int argument before the value, numbered from
// the directive's position on. Positions may leave gaps and repeat with the
// same type; a form for a single count may leave out one integer argument.
#include "FormatUnits.h"
#include "MiscDirectives.h"

#include <algorithm>

namespace formats {

namespace {

enum TTclType : std::uint8_t
{
    tyInt = 1,
    tyShort,
    tyUnsigned,
    tyUnsignedShort,
    tyChar,
    tyString,
    tyFloat,
};

bool sameType(std::uint8_t identifier, std::uint8_t form)
{
    return identifier == form;
}

bool isInteger(std::uint8_t type)
{
    return type >= tyInt && type <= tyUnsignedShort;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number at p, p past it; large ones are all the same.
std::uint32_t number(std::string_view text, std::size_t& p)
{
    std::uint32_t value = 0;
    for (; p < text.size() && isDigit(text[p]); ++p)
        value = std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(text[p] - '0'), 100000000);
    return value;
}

class TTclLanguage final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "tcl"; }

    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        auto directives = std::make_unique<TMiscArgumentDirectives>();
        auto& arguments = directives->FArguments;
        bool numbered = false;
        bool unnumbered = false;
        std::uint32_t next = 1; // the next argument of an unnumbered directive
        for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i)) {
            std::size_t p = i + 1;
            if (p < text.size() && text[p] == '%') {
                i = p + 1;
                continue;
            }
            std::uint32_t argument = next;
            {
                std::size_t q = p;
                const std::uint32_t position = number(text, q);
                if (q > p && q < text.size() && text[q] == '$') {
                    if (position == 0)
                        return nullptr;
                    argument = position;
                    numbered = true;
                    p = q + 1;
                } else {
                    unnumbered = true;
                }
            }
            if (numbered && unnumbered)
                return nullptr;
            while (p < text.size() && std::string_view("-+ 0#").find(text[p]) != std::string_view::npos)
                ++p;
            // Width, then precision: digits, or '*' taking an int.
            for (int part = 0; part < 2; ++part) {
                if (part == 1) {
                    if (p >= text.size() || text[p] != '.')
                        break;
                    ++p;
                }
                if (p < text.size() && text[p] == '*') {
                    ++p;
                    arguments.Add(argument, tyInt);
                    argument = std::min<std::uint32_t>(argument + 1, 100000000);
                } else {
                    number(text, p);
                }
            }
            bool isShort = false;
            if (p < text.size() && (text[p] == 'h' || text[p] == 'l')) {
                isShort = text[p] == 'h';
                ++p;
            }
            if (p >= text.size())
                return nullptr;
            std::uint8_t type = 0;
            switch (text[p]) {
            case 'd':
            case 'i':
                type = isShort ? tyShort : tyInt;
                break;
            case 'u':
            case 'o':
            case 'x':
            case 'X':
                type = isShort ? tyUnsignedShort : tyUnsigned;
                break;
            case 'c':
                type = tyChar;
                break;
            case 's':
                type = tyString;
                break;
            case 'e':
            case 'E':
            case 'f':
            case 'g':
            case 'G':
                type = tyFloat;
                break;
            default:
                return nullptr;
            }
            arguments.Add(argument, type);
            next = std::min<std::uint32_t>(argument + 1, 100000000);
            i = p + 1;
        }
        if (!arguments.Settle(MiscSameType))
            return nullptr;
        return directives;
    }

    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override
    {
        const auto& want = static_cast<const TMiscArgumentDirectives&>(identifier).FArguments;
        const auto& got = static_cast<const TMiscArgumentDirectives&>(form).FArguments;
        return MiscArgumentsServe(want, got, mayOmitCount, sameType, isInteger) ? TFormatFault::None
                                                                                : TFormatFault::Differ;
    }
};

} // namespace

const TFormatLanguage& TclFormat()
{
    static const TTclLanguage language;
    return language;
}

} // namespace formats
