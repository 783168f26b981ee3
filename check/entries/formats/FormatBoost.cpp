// boost-format: boost::format. A directive is "%N%" (argument N, as it
// prints), "%|spec|" (a printf specification whose conversion may be left
// out) or a printf specification: an optional position "N$", flags ('-',
// '+', ' ', '0', '#', '_', '\'', '='), a width (digits or '*'), a
// precision, a size (h, hh, l, ll, L) and a conversion. "%%" is a percent
// sign and "%n" takes no argument. A text takes its arguments either all
// by position or all unnumbered.
#include "FormatUnits.h"
#include "PfxDirectives.h"

#include <string_view>

namespace formats {

namespace {

using pfx::TArguments;

enum : unsigned char
{
    kAny, // 's', "%N%", "%|N$|": the argument as it prints
    kCharacter,
    kInteger,
    kFloat,
    kPointer,
};

bool countable(unsigned char kind)
{
    return kind == kInteger || kind == kAny;
}

// An argument printed as it is takes what another reference to it asks.
int mergeKinds(unsigned char a, unsigned char b)
{
    if (a == kAny)
        return b;
    if (b == kAny || a == b)
        return a;
    return -1;
}

// The kind of a conversion; -1 for 'n', which takes none; -2 for no
// conversion.
int conversionKind(char c)
{
    switch (c) {
    case 's':
    case 'S':
        return kAny;
    case 'c':
    case 'C':
        return kCharacter;
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        return kInteger;
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
        return kFloat;
    case 'p':
        return kPointer;
    case 'n':
        return -1;
    default:
        return -2;
    }
}

constexpr std::string_view flagCharacters = "-+ 0#_'=";

class TBoost final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "boost"; }

    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        auto arguments = std::make_unique<TArguments>();
        unsigned next = 1;
        bool numbered = false;
        bool unnumbered = false;
        auto add = [&](unsigned position, unsigned char kind) {
            if (position != 0) {
                numbered = true;
                arguments->Add(position, kind);
            } else {
                unnumbered = true;
                arguments->Add(next++, kind);
            }
        };
        for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i)) {
            std::size_t p = i + 1;
            if (p < text.size() && text[p] == '%') {
                i = p + 1;
                continue;
            }
            const bool bracketed = p < text.size() && text[p] == '|';
            if (bracketed)
                ++p;
            unsigned position = 0;
            {
                std::size_t q = p;
                const unsigned n = pfx::ReadNumber(text, q);
                if (q > p && q < text.size() && (text[q] == '$' || (text[q] == '%' && !bracketed))) {
                    if (n == 0)
                        return nullptr;
                    if (text[q] == '%') {
                        add(n, kAny);
                        i = q + 1;
                        continue;
                    }
                    position = n;
                    p = q + 1;
                }
            }
            while (p < text.size() && flagCharacters.find(text[p]) != std::string_view::npos)
                ++p;
            // A width, then a precision: digits or '*', an int argument.
            for (int part = 0; part < 2; ++part) {
                if (part == 1) {
                    if (p >= text.size() || text[p] != '.')
                        break;
                    ++p;
                }
                if (p < text.size() && text[p] == '*') {
                    add(0, kInteger);
                    ++p;
                } else {
                    pfx::ReadNumber(text, p);
                }
            }
            if (p < text.size() && (text[p] == 'h' || text[p] == 'l')) {
                if (p + 1 < text.size() && text[p + 1] == text[p])
                    ++p;
                ++p;
            } else if (p < text.size() && text[p] == 'L') {
                ++p;
            }
            if (p >= text.size())
                return nullptr;
            int kind = kAny;
            if (!bracketed || text[p] != '|') {
                kind = conversionKind(text[p]);
                if (kind == -2)
                    return nullptr;
                ++p;
            }
            if (bracketed) {
                if (p >= text.size() || text[p] != '|')
                    return nullptr;
                ++p;
            }
            i = p;
            if (kind >= 0)
                add(position, static_cast<unsigned char>(kind));
        }
        if ((numbered && unnumbered) || !arguments->Settle(mergeKinds))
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

const TFormatLanguage& BoostFormat()
{
    static const TBoost language;
    return language;
}

} // namespace formats
