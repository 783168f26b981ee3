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

// One directive as read, up to its conversion.
struct TJavaPrintfDirective {
    unsigned Position = 0;
    bool ToPrevious = false; // '<'
    std::string_view Flags;
    bool Width = false;
    bool Precision = false;
    char Letter = 0;
    TConversion Conversion{};
};

// Whether Formatter takes the directive's flags, width and precision with
// its conversion. It throws for some that gettext 0.21 lets go.
bool formatterAllows(const TJavaPrintfDirective& directive)
{
    const std::string_view flags = directive.Flags;
    for (std::size_t f = 0; f < flags.size(); ++f)
        if (directive.Conversion.Flags.find(flags[f]) == std::string_view::npos
            || flags.find(flags[f], f + 1) != std::string_view::npos)
            return false;
    const auto has = [&](char flag) { return flags.find(flag) != std::string_view::npos; };
    if ((has('-') || has('0')) && !directive.Width)
        return false;
    if ((has('-') && has('0')) || (has('+') && has(' ')))
        return false;
    return (!directive.Precision || directive.Conversion.Precision) && !(directive.Width && directive.Letter == 'n');
}

// The reading of one text's directives. Each step's reader moves p past
// it and returns false when the text is no valid format string.
class TJavaPrintfReader
{
public:
    explicit TJavaPrintfReader(std::string_view text) : FText(text) {}

    std::unique_ptr<TDirectives> Read()
    {
        for (std::size_t i = FText.find('%'); i != std::string_view::npos; i = FText.find('%', i)) {
            std::size_t p = i + 1;
            TJavaPrintfDirective directive;
            if (!readArgument(p, directive) || !readFlagsAndCounts(p, directive) || !readConversion(p, directive)
                || !formatterAllows(directive) || !addArgument(directive))
                return nullptr;
            i = p;
        }
        if (!FArguments->Settle(pfx::SameKindOnly))
            return nullptr;
        return std::move(FArguments);
    }

private:
    // '<' for the previous directive's argument, or a position "N$".
    bool readArgument(std::size_t& p, TJavaPrintfDirective& directive) const
    {
        if (p < FText.size() && FText[p] == '<') {
            directive.ToPrevious = true;
            ++p;
            return true;
        }
        std::size_t q = p;
        const unsigned n = pfx::ReadNumber(FText, q);
        if (q == p || q >= FText.size() || FText[q] != '$')
            return true;
        if (n == 0)
            return false;
        directive.Position = n;
        p = q + 1;
        return true;
    }

    // The flags, the width's digits and a precision ".N".
    bool readFlagsAndCounts(std::size_t& p, TJavaPrintfDirective& directive) const
    {
        const std::size_t flagsStart = p;
        while (p < FText.size() && allFlags.find(FText[p]) != std::string_view::npos)
            ++p;
        directive.Flags = FText.substr(flagsStart, p - flagsStart);
        const std::size_t widthStart = p;
        pfx::ReadNumber(FText, p);
        directive.Width = p > widthStart;
        if (p >= FText.size() || FText[p] != '.')
            return true;
        const std::size_t precisionStart = ++p;
        pfx::ReadNumber(FText, p);
        directive.Precision = true;
        return p != precisionStart;
    }

    // The conversion, with a date or time suffix after 't' and 'T'.
    bool readConversion(std::size_t& p, TJavaPrintfDirective& directive) const
    {
        if (p >= FText.size())
            return false;
        directive.Letter = FText[p++];
        directive.Conversion = conversion(directive.Letter);
        if (directive.Conversion.Kind == -2)
            return false;
        if (directive.Letter != 't' && directive.Letter != 'T')
            return true;
        if (p >= FText.size() || dateSuffixes.find(FText[p]) == std::string_view::npos)
            return false;
        ++p;
        return true;
    }

    // The argument of a conversion that takes one: the previous
    // directive's, the position's or the next.
    bool addArgument(const TJavaPrintfDirective& directive)
    {
        if (directive.Conversion.Kind < 0)
            return !directive.ToPrevious;
        unsigned argument;
        if (directive.ToPrevious) {
            if (FPrevious == 0)
                return false;
            argument = FPrevious;
        } else {
            argument = directive.Position != 0 ? directive.Position : FNext++;
        }
        FArguments->Add(argument, static_cast<unsigned char>(directive.Conversion.Kind));
        FPrevious = argument;
        return true;
    }

    std::string_view FText;
    std::unique_ptr<TArguments> FArguments = std::make_unique<TArguments>();
    unsigned FNext = 1;
    unsigned FPrevious = 0; // the argument of the last directive that took one
};

class TJavaPrintf final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "java-printf"; }

    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        return TJavaPrintfReader(text).Read();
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
