// php-format: PHP's sprintf. A directive is '%', an optional position
// "N$", flags ('-', '+', ' ', '0', or '\'' with a padding character), a
// width, a precision ".N", an ignored 'l' and a conversion; "%%" is a
// percent sign. Unnumbered directives count on from 1 whatever positions
// the others name, so the two may be mixed.
#include "FormatUnits.h"
#include "PfxDirectives.h"

namespace formats {

namespace {

using pfx::TArguments;

enum : unsigned char
{
    kInteger,
    kFloat,
    kCharacter,
    kString,
};

bool countable(unsigned char kind)
{
    return kind == kInteger;
}

int conversionKind(char c)
{
    switch (c) {
    case 'b':
    case 'd':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        return kInteger;
    // gettext 0.21 knows only 'e' and 'f'; PHP formats a float with
    // each of these.
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'h':
    case 'H':
        return kFloat;
    case 'c':
        return kCharacter;
    case 's':
        return kString;
    default:
        return -1;
    }
}

class TPhp final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "php"; }

    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        auto arguments = std::make_unique<TArguments>();
        unsigned next = 1;
        for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i)) {
            std::size_t p = i + 1;
            if (p < text.size() && text[p] == '%') {
                i = p + 1;
                continue;
            }
            unsigned position = 0;
            {
                std::size_t q = p;
                const unsigned n = pfx::ReadNumber(text, q);
                if (q > p && q < text.size() && text[q] == '$') {
                    if (n == 0)
                        return nullptr;
                    position = n;
                    p = q + 1;
                }
            }
            // Flags; '\'' takes the next character as the padding.
            for (;;) {
                if (p >= text.size())
                    return nullptr;
                const char c = text[p];
                if (c == '\'') {
                    p += 2;
                } else if (c == '-' || c == '+' || c == ' ' || c == '0') {
                    ++p;
                } else {
                    break;
                }
            }
            pfx::ReadNumber(text, p);
            if (p < text.size() && text[p] == '.') {
                const std::size_t start = ++p;
                pfx::ReadNumber(text, p);
                if (p == start)
                    return nullptr;
            }
            if (p < text.size() && text[p] == 'l')
                ++p;
            if (p >= text.size())
                return nullptr;
            const int kind = conversionKind(text[p]);
            if (kind < 0)
                return nullptr;
            arguments->Add(position != 0 ? position : next++, static_cast<unsigned char>(kind));
            i = p + 1;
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

const TFormatLanguage& PhpFormat()
{
    static const TPhp language;
    return language;
}

} // namespace formats
