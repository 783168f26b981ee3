// object-pascal-format: Object Pascal's Format. A directive is '%', an
// index "N:" (":" alone is 0, "*:" takes it from an integer argument), a
// '-', a width (digits or '*'), a precision (the same after '.') and a
// conversion letter of either case; "%%" is a percent sign. Arguments
// count from 0; an index moves the count, as Format does ("%d %d %0:d %d"
// takes arguments 0, 1, 0, 1), so that a '*' width after it and the next
// unnumbered directive take the arguments after it. (gettext 0.21 lets an
// index move nothing.)
#include "FormatUnits.h"
#include "PfxDirectives.h"

namespace formats {

namespace {

using pfx::TArguments;

enum : unsigned char
{
    kInteger,
    kFloat,
    kString,
    kPointer,
};

bool countable(unsigned char kind)
{
    return kind == kInteger;
}

int conversionKind(char c)
{
    switch (c | 0x20) {
    case 'd':
    case 'u':
    case 'x':
        return kInteger;
    case 'e':
    case 'f':
    case 'g':
    case 'n':
    case 'm':
        return kFloat;
    case 's':
        return kString;
    case 'p':
        return kPointer;
    default:
        return -1;
    }
}

class TObjectPascal final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "object-pascal"; }

    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        auto arguments = std::make_unique<TArguments>();
        // Positions are kept one up, as TArguments counts from 1 like the
        // other languages; only their order matters.
        unsigned next = 0;
        for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i)) {
            std::size_t p = i + 1;
            if (p < text.size() && text[p] == '%') {
                i = p + 1;
                continue;
            }
            bool dynamic = false; // "*:": the value's argument is known only when run
            if (p + 1 < text.size() && text[p] == '*' && text[p + 1] == ':') {
                arguments->Add(next++ + 1, kInteger);
                dynamic = true;
                p += 2;
            } else {
                std::size_t q = p;
                const unsigned n = pfx::ReadNumber(text, q);
                if (q < text.size() && text[q] == ':') {
                    next = n;
                    p = q + 1;
                }
            }
            if (p < text.size() && text[p] == '-')
                ++p;
            // A width, then a precision: digits, or '*' for an integer
            // argument.
            for (int part = 0; part < 2; ++part) {
                if (part == 1) {
                    if (p >= text.size() || text[p] != '.')
                        break;
                    ++p;
                }
                if (p < text.size() && text[p] == '*') {
                    arguments->Add(next++ + 1, kInteger);
                    ++p;
                } else {
                    const std::size_t start = p;
                    pfx::ReadNumber(text, p);
                    if (part == 1 && p == start)
                        return nullptr;
                }
            }
            if (p >= text.size())
                return nullptr;
            const int kind = conversionKind(text[p]);
            if (kind < 0)
                return nullptr;
            i = p + 1;
            if (dynamic)
                continue;
            arguments->Add(next++ + 1, static_cast<unsigned char>(kind));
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

const TFormatLanguage& ObjectPascalFormat()
{
    static const TObjectPascal language;
    return language;
}

} // namespace formats
