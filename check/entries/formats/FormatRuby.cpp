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

class TRuby final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "ruby"; }

    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        auto result = std::make_unique<TRubyArguments>();
        TArguments& arguments = result->FArguments;
        enum
        {
            byNone,
            byOrder,
            byPosition,
            byName
        } way = byNone;
        auto take = [&](decltype(way) used) {
            if (way != byNone && way != used)
                return false;
            way = used;
            return true;
        };
        unsigned next = 1;
        for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i)) {
            std::size_t p = i + 1;
            unsigned position = 0;
            std::string_view name;
            bool named = false;
            bool width = false;
            int kind = -1;
            for (;;) {
                if (p >= text.size())
                    return nullptr;
                const char c = text[p];
                if (c == '-' || c == '+' || c == ' ' || c == '#' || c == '0') {
                    ++p;
                } else if (IsDigit(c)) {
                    const unsigned n = pfx::ReadNumber(text, p);
                    if (p < text.size() && text[p] == '$') {
                        // Even on a percent sign, a position may not
                        // follow arguments taken otherwise.
                        if (n == 0 || position != 0 || named || width || (way != byNone && way != byPosition))
                            return nullptr;
                        position = n;
                        ++p;
                    } else {
                        if (width)
                            return nullptr;
                        width = true;
                    }
                } else if (c == '<' || c == '{') {
                    const char close = c == '<' ? '>' : '}';
                    const std::size_t end = text.find(close, p + 1);
                    if (end == std::string_view::npos || named || position != 0 || (way != byNone && way != byName))
                        return nullptr;
                    name = text.substr(p + 1, end - p - 1);
                    named = true;
                    p = end + 1;
                    if (c == '{') {
                        kind = kString;
                        break;
                    }
                } else if (c == '*') {
                    // The width from an argument of its own, an integer.
                    if (width)
                        return nullptr;
                    width = true;
                    ++p;
                    std::size_t q = p;
                    const unsigned n = pfx::ReadNumber(text, q);
                    if (q > p && q < text.size() && text[q] == '$') {
                        if (n == 0 || !take(byPosition))
                            return nullptr;
                        arguments.Add(n, kInteger);
                        p = q + 1;
                    } else {
                        if (!take(byOrder))
                            return nullptr;
                        arguments.Add(next++, kInteger);
                    }
                } else if (c == '.') {
                    ++p;
                    if (p < text.size() && text[p] == '*') {
                        ++p;
                        std::size_t q = p;
                        const unsigned n = pfx::ReadNumber(text, q);
                        if (q > p && q < text.size() && text[q] == '$') {
                            if (n == 0 || !take(byPosition))
                                return nullptr;
                            arguments.Add(n, kInteger);
                            p = q + 1;
                        } else {
                            if (!take(byOrder))
                                return nullptr;
                            arguments.Add(next++, kInteger);
                        }
                    } else {
                        pfx::ReadNumber(text, p);
                    }
                } else if (c == '%') {
                    ++p;
                    break;
                } else {
                    kind = conversionKind(c);
                    if (kind < 0)
                        return nullptr;
                    ++p;
                    break;
                }
            }
            i = p;
            if (kind < 0)
                continue; // a percent sign
            if (named) {
                if (!take(byName))
                    return nullptr;
                arguments.AddNamed(name, static_cast<unsigned char>(kind));
            } else if (position != 0) {
                if (!take(byPosition))
                    return nullptr;
                arguments.Add(position, static_cast<unsigned char>(kind));
            } else {
                if (!take(byOrder))
                    return nullptr;
                arguments.Add(next++, static_cast<unsigned char>(kind));
            }
        }
        if (!arguments.Settle(pfx::SameKindOnly))
            return nullptr;
        result->FNamed = way == byName;
        return result;
    }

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
