// ruby-format: Ruby's format and String#%. A directive is '%' with flags
// ('-', '+', ' ', '#', '0'), a position "N$" or a name "<name>" among
// them, a width (digits or '*', "*N$"), a precision and a conversion; or
// "%{name}", the named argument as a string. "%%" is a percent sign, and
// so is a '%' conversion after flags. A text takes its arguments in one
// way only: unnumbered, by position or by name (a hash).
#include "FormatUnits.h"
#include "PfxDirectives.h"

namespace formats {

namespace {

using pfx::IsDigit;
using pfx::TArguments;

enum : unsigned char
{
    kInteger,
    kFloat,
    kCharacter,
    kString, // 's' and "%{name}": any value, as its to_s
    kInspect,
};

bool countable(unsigned char kind)
{
    return kind == kInteger || kind == kString;
}

int conversionKind(char c)
{
    switch (c) {
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
    case 'b':
    case 'B':
        return kInteger;
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        return kFloat;
    case 'c':
        return kCharacter;
    case 's':
        return kString;
    case 'p':
        return kInspect;
    default:
        return -1;
    }
}

class TRubyArguments final : public TDirectives
{
public:
    TArguments FArguments;
    bool FNamed = false;
};

// How a text takes its arguments; its directives may use only one way.
enum TWay
{
    byNone, // no argument yet
    byOrder,
    byPosition,
    byName,
};

// What one directive names before its conversion.
struct TRubyDirective {
    unsigned Position = 0;
    std::string_view Name;
    bool Named = false;
    bool Width = false;
    int Kind = -1; // none for a percent sign
};

// The reading of one text's directives. Each step's reader moves p past
// it and returns false when the text is no valid format string; a '*'
// takes its argument on the way.
class TRubyReader
{
public:
    explicit TRubyReader(std::string_view text) : FText(text) {}

    std::unique_ptr<TDirectives> Read()
    {
        for (std::size_t i = FText.find('%'); i != std::string_view::npos; i = FText.find('%', i)) {
            std::size_t p = i + 1;
            TRubyDirective directive;
            if (!readParts(p, directive) || !addValue(directive))
                return nullptr;
            i = p;
        }
        if (!FResult->FArguments.Settle(pfx::SameKindOnly))
            return nullptr;
        FResult->FNamed = FWay == byName;
        return std::move(FResult);
    }

private:
    // Flags, position or name, width and precision in any order, then the
    // conversion; p is left after it.
    bool readParts(std::size_t& p, TRubyDirective& directive)
    {
        for (;;) {
            if (p >= FText.size())
                return false;
            const char c = FText[p];
            if (c == '-' || c == '+' || c == ' ' || c == '#' || c == '0') {
                ++p;
            } else if (IsDigit(c)) {
                if (!readDigits(p, directive))
                    return false;
            } else if (c == '<' || c == '{') {
                if (!readName(p, directive))
                    return false;
                if (c == '{') {
                    directive.Kind = kString;
                    return true;
                }
            } else if (c == '*') {
                // The width from an argument of its own, an integer.
                if (directive.Width)
                    return false;
                directive.Width = true;
                ++p;
                if (!readStar(p))
                    return false;
            } else if (c == '.') {
                ++p;
                if (!readPrecision(p))
                    return false;
            } else {
                ++p;
                if (c == '%')
                    return true;
                directive.Kind = conversionKind(c);
                return directive.Kind >= 0;
            }
        }
    }

    // Digits: a position "N$", or the width.
    bool readDigits(std::size_t& p, TRubyDirective& directive) const
    {
        const unsigned n = pfx::ReadNumber(FText, p);
        if (p >= FText.size() || FText[p] != '$') {
            if (directive.Width)
                return false;
            directive.Width = true;
            return true;
        }
        // Even on a percent sign, a position may not follow arguments
        // taken otherwise.
        if (n == 0 || directive.Position != 0 || directive.Named || directive.Width || !allows(byPosition))
            return false;
        directive.Position = n;
        ++p;
        return true;
    }

    // A name "<name>" or "{name}" at p.
    bool readName(std::size_t& p, TRubyDirective& directive) const
    {
        const char close = FText[p] == '<' ? '>' : '}';
        const std::size_t end = FText.find(close, p + 1);
        if (end == std::string_view::npos || directive.Named || directive.Position != 0 || !allows(byName))
            return false;
        directive.Name = FText.substr(p + 1, end - p - 1);
        directive.Named = true;
        p = end + 1;
        return true;
    }

    // After a '*': its integer argument, the next one or "N$".
    bool readStar(std::size_t& p)
    {
        std::size_t q = p;
        const unsigned n = pfx::ReadNumber(FText, q);
        if (q > p && q < FText.size() && FText[q] == '$') {
            if (n == 0 || !take(byPosition))
                return false;
            FResult->FArguments.Add(n, kInteger);
            p = q + 1;
            return true;
        }
        if (!take(byOrder))
            return false;
        FResult->FArguments.Add(FNext++, kInteger);
        return true;
    }

    // After a '.': digits or a '*'.
    bool readPrecision(std::size_t& p)
    {
        if (p < FText.size() && FText[p] == '*') {
            ++p;
            return readStar(p);
        }
        pfx::ReadNumber(FText, p);
        return true;
    }

    // The argument of the directive's conversion, if it has one.
    bool addValue(const TRubyDirective& directive)
    {
        if (directive.Kind < 0)
            return true; // a percent sign
        const auto kind = static_cast<unsigned char>(directive.Kind);
        TArguments& arguments = FResult->FArguments;
        if (directive.Named) {
            if (!take(byName))
                return false;
            arguments.AddNamed(directive.Name, kind);
        } else if (directive.Position != 0) {
            if (!take(byPosition))
                return false;
            arguments.Add(directive.Position, kind);
        } else {
            if (!take(byOrder))
                return false;
            arguments.Add(FNext++, kind);
        }
        return true;
    }

    bool allows(TWay used) const { return FWay == byNone || FWay == used; }

    bool take(TWay used)
    {
        if (!allows(used))
            return false;
        FWay = used;
        return true;
    }

    std::string_view FText;
    std::unique_ptr<TRubyArguments> FResult = std::make_unique<TRubyArguments>();
    TWay FWay = byNone;
    unsigned FNext = 1;
};

class TRuby final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "ruby"; }

    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override { return TRubyReader(text).Read(); }

    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override
    {
        const auto& want = static_cast<const TRubyArguments&>(identifier);
        const auto& got = static_cast<const TRubyArguments&>(form);
        // Only a hash may lack a key: the arguments of a list are all
        // consumed.
        return pfx::CompareArguments(want.FArguments, got.FArguments, mayOmitCount && want.FNamed, countable);
    }
};

} // namespace

const TFormatLanguage& RubyFormat()
{
    static const TRuby language;
    return language;
}

} // namespace formats
