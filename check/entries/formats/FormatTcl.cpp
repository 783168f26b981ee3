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

// The type a conversion takes after a size of 'h' (isShort) or none; 0
// for no conversion of Tcl's.
std::uint8_t conversionType(char c, bool isShort)
{
    switch (c) {
    case 'd':
    case 'i':
        return isShort ? tyShort : tyInt;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        return isShort ? tyUnsignedShort : tyUnsigned;
    case 'c':
        return tyChar;
    case 's':
        return tyString;
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
        return tyFloat;
    default:
        return 0;
    }
}

// The reading of one text's directives. Each step's reader moves p past
// it; those that can fail return false when the text is no valid format
// string.
class TTclReader
{
public:
    explicit TTclReader(std::string_view text) : FText(text) {}

    std::unique_ptr<TDirectives> Read()
    {
        for (std::size_t i = FText.find('%'); i != std::string_view::npos; i = FText.find('%', i)) {
            std::size_t p = i + 1;
            if (p < FText.size() && FText[p] == '%') {
                i = p + 1;
                continue;
            }
            if (!readDirective(p))
                return nullptr;
            i = p + 1;
        }
        if (!FDirectives->FArguments.Settle(MiscSameType))
            return nullptr;
        return std::move(FDirectives);
    }

private:
    // One directive from the character after its '%'; p is left at its
    // conversion.
    bool readDirective(std::size_t& p)
    {
        std::uint32_t argument = FNext;
        if (!readPosition(p, argument))
            return false;
        while (p < FText.size() && std::string_view("-+ 0#").find(FText[p]) != std::string_view::npos)
            ++p;
        readCount(p, argument);
        if (p < FText.size() && FText[p] == '.') {
            ++p;
            readCount(p, argument);
        }
        bool isShort = false;
        if (p < FText.size() && (FText[p] == 'h' || FText[p] == 'l')) {
            isShort = FText[p] == 'h';
            ++p;
        }
        if (p >= FText.size())
            return false;
        const std::uint8_t type = conversionType(FText[p], isShort);
        if (type == 0)
            return false;
        FDirectives->FArguments.Add(argument, type);
        FNext = std::min<std::uint32_t>(argument + 1, 100000000);
        return true;
    }

    // A position "N$", if any, as the directive's argument; every
    // directive has one or none has.
    bool readPosition(std::size_t& p, std::uint32_t& argument)
    {
        std::size_t q = p;
        const std::uint32_t position = number(FText, q);
        if (q > p && q < FText.size() && FText[q] == '$') {
            if (position == 0)
                return false;
            argument = position;
            FNumbered = true;
            p = q + 1;
        } else {
            FUnnumbered = true;
        }
        return !(FNumbered && FUnnumbered);
    }

    // A width or a precision: digits, or '*' taking an int before the
    // value's argument.
    void readCount(std::size_t& p, std::uint32_t& argument)
    {
        if (p >= FText.size() || FText[p] != '*') {
            number(FText, p);
            return;
        }
        ++p;
        FDirectives->FArguments.Add(argument, tyInt);
        argument = std::min<std::uint32_t>(argument + 1, 100000000);
    }

    std::string_view FText;
    std::unique_ptr<TMiscArgumentDirectives> FDirectives = std::make_unique<TMiscArgumentDirectives>();
    bool FNumbered = false;
    bool FUnnumbered = false;
    std::uint32_t FNext = 1; // the next argument of an unnumbered directive
};

class TTcl final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "tcl"; }

    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override { return TTclReader(text).Read(); }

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
    static const TTcl language;
    return language;
}

} // namespace formats
