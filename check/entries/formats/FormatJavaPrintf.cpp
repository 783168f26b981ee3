// java-printf-format: java.util.Formatter. A directive is '%', an argument
// ("N$", or '<' for the previous directive's argument), flags ('-', '#',
// '+', ' ', '0', ',', '('), a width, a precision ".N" and a conversion;
// 't' and 'T' take a date or time suffix. "%n" and "%%" take no
// argument. Which flags, and whether a precision, a conversion allows is
// Formatter's table below: where gettext 0.21 lets a flag go that
// Formatter throws for (',' with 'e', '#' with 'b', 'h' or 'g', a repeated
// flag, '-' or '0' without a width), this reads no format string, as
// Formatter reads none. Unnumbered directives count on whatever
// positions the others name.
#include "FormatUnits.h"
#include "PfxDirectives.h"

#include <string_view>

namespace formats {

namespace {

using pfx::TArguments;

enum : unsigned char
{
    kGeneral, // b, h, s: any object
    kCharacter,
    kInteger,
    kFloat,
    kDate,
};

bool countable(unsigned char kind)
{
    return kind == kInteger || kind == kGeneral;
}

struct TConversion {
    int Kind; // negative: takes no argument
    std::string_view Flags;
    bool Precision;
};

// The conversion of a letter, or Kind -2 when there is none.
TConversion conversion(char c)
{
    switch (c) {
    case 'b':
    case 'B':
    case 'h':
    case 'H':
        return {kGeneral, "-", true};
    case 's':
    case 'S':
        return {kGeneral, "-#", true};
    case 'c':
    case 'C':
        return {kCharacter, "-", false};
    case 'd':
        return {kInteger, "-+ 0,(", false};
    case 'o':
    case 'x':
    case 'X':
        return {kInteger, "-#+ 0(", false};
    case 'e':
    case 'E':
        return {kFloat, "-#+ 0(", true};
    case 'f':
        return {kFloat, "-#+ 0,(", true};
    case 'g':
    case 'G':
        return {kFloat, "-+ 0,(", true};
    case 'a':
    case 'A':
        return {kFloat, "-#+ 0", true};
    case 't':
    case 'T':
        return {kDate, "-", false};
    case '%':
        return {-1, "-", false};
    case 'n':
        return {-1, "", false};
    default:
        return {-2, "", false};
    }
}

constexpr std::string_view dateSuffixes = "HIklMSLNpzZsQBbhAaCYyjmdeRTrDFc";
constexpr std::string_view allFlags = "-#+ 0,(";

class TJavaPrintf final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "java-printf"; }

    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        auto arguments = std::make_unique<TArguments>();
        unsigned next = 1;
        unsigned previous = 0; // the argument of the last directive that took one
        for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i)) {
            std::size_t p = i + 1;
            unsigned position = 0;
            bool toPrevious = false;
            if (p < text.size() && text[p] == '<') {
                toPrevious = true;
                ++p;
            } else {
                std::size_t q = p;
                const unsigned n = pfx::ReadNumber(text, q);
                if (q > p && q < text.size() && text[q] == '$') {
                    if (n == 0)
                        return nullptr;
                    position = n;
                    p = q + 1;
                }
            }
            const std::size_t flagsStart = p;
            while (p < text.size() && allFlags.find(text[p]) != std::string_view::npos)
                ++p;
            const std::string_view flags = text.substr(flagsStart, p - flagsStart);
            const std::size_t widthStart = p;
            pfx::ReadNumber(text, p);
            const bool width = p > widthStart;
            bool precision = false;
            if (p < text.size() && text[p] == '.') {
                const std::size_t start = ++p;
                pfx::ReadNumber(text, p);
                if (p == start)
                    return nullptr;
                precision = true;
            }
            if (p >= text.size())
                return nullptr;
            const char letter = text[p++];
            const TConversion c = conversion(letter);
            if (c.Kind == -2)
                return nullptr;
            if (letter == 't' || letter == 'T') {
                if (p >= text.size() || dateSuffixes.find(text[p]) == std::string_view::npos)
                    return nullptr;
                ++p;
            }
            for (std::size_t f = 0; f < flags.size(); ++f)
                if (c.Flags.find(flags[f]) == std::string_view::npos
                    || flags.find(flags[f], f + 1) != std::string_view::npos)
                    return nullptr;
            // Formatter throws for these, though gettext 0.21 lets them go.
            const auto has = [&](char flag) { return flags.find(flag) != std::string_view::npos; };
            if ((has('-') || has('0')) && !width)
                return nullptr;
            if ((has('-') && has('0')) || (has('+') && has(' ')))
                return nullptr;
            if ((precision && !c.Precision) || (width && letter == 'n'))
                return nullptr;
            i = p;
            if (c.Kind < 0) {
                if (toPrevious)
                    return nullptr;
                continue;
            }
            unsigned argument;
            if (toPrevious) {
                if (previous == 0)
                    return nullptr;
                argument = previous;
            } else {
                argument = position != 0 ? position : next++;
            }
            arguments->Add(argument, static_cast<unsigned char>(c.Kind));
            previous = argument;
        }
        if (!arguments->Settle(pfx::SameKindOnly))
            return nullptr;
        return arguments;
    }

    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override
    {
        return pfx::CompareArguments(static_cast<const TArguments&>(identifier), static_cast<const TArguments&>(form),
                                     mayOmitCount, countable);
    }
};

} // namespace

const TFormatLanguage& JavaPrintfFormat()
{
    static const TJavaPrintf language;
    return language;
}

} // namespace formats
