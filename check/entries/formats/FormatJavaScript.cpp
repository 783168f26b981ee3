// javascript-format: the printf-like format of Gjs, Seed and Node.js as
// gettext reads it. A directive is '%', an optional position "N$", flags of
// "-+ 0", a width, a precision ('.' and digits), and a conversion: s
// (string), c (character), b d o x X (integer), f (float), j (JSON), or '%'
// for a '%' (position, flags and width then change nothing). No '*', no
// size. Either every directive has a position or none
// has; positions may leave gaps and repeat with the same type. A form for a
// single count may leave out one integer argument.
#include "FormatUnits.h"
#include "MiscDirectives.h"

#include <algorithm>
#include <optional>

namespace formats {

namespace {

enum TJavaScriptType : std::uint8_t
{
    tyString = 1,
    tyCharacter,
    tyInteger,
    tyFloat,
    tyJson,
};

bool sameType(std::uint8_t identifier, std::uint8_t form)
{
    return identifier == form;
}

bool isInteger(std::uint8_t type)
{
    return type == tyInteger;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::uint32_t number(std::string_view text, std::size_t& p)
{
    std::uint32_t value = 0;
    for (; p < text.size() && isDigit(text[p]); ++p)
        value = std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(text[p] - '0'), 100000000);
    return value;
}

// The type a conversion takes; 0 for no conversion of the language.
std::uint8_t conversionType(char c)
{
    switch (c) {
    case 's':
        return tyString;
    case 'c':
        return tyCharacter;
    case 'b':
    case 'd':
    case 'o':
    case 'x':
    case 'X':
        return tyInteger;
    case 'f':
        return tyFloat;
    case 'j':
        return tyJson;
    default:
        return 0;
    }
}

class TJavaScript final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "javascript"; }

    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        auto directives = std::make_unique<TMiscArgumentDirectives>();
        auto& arguments = directives->FArguments;
        bool numbered = false;
        bool unnumbered = false;
        std::uint32_t next = 1;
        for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i)) {
            std::size_t p = i + 1;
            if (p < text.size() && text[p] == '%') {
                i = p + 1;
                continue;
            }
            std::optional<std::uint32_t> position;
            std::size_t q = p;
            const std::uint32_t digits = number(text, q);
            if (q > p && q < text.size() && text[q] == '$') {
                if (digits == 0)
                    return nullptr;
                position = digits;
                p = q + 1;
            }
            while (p < text.size() && std::string_view("-+ 0").find(text[p]) != std::string_view::npos)
                ++p;
            number(text, p);
            if (p < text.size() && text[p] == '.')
                number(text, ++p);
            if (p >= text.size())
                return nullptr;
            if (text[p] == '%') {
                // A '%' whatever comes between, taking no argument.
                i = p + 1;
                continue;
            }
            const std::uint8_t type = conversionType(text[p]);
            if (type == 0)
                return nullptr;
            (position ? numbered : unnumbered) = true;
            if (numbered && unnumbered)
                return nullptr;
            const std::uint32_t argument = position ? *position : next;
            if (!position)
                next = std::min<std::uint32_t>(next + 1, 100000000);
            arguments.Add(argument, type);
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

const TFormatLanguage& JavaScriptFormat()
{
    static const TJavaScript language;
    return language;
}

} // namespace formats
