// gfc-internal-format: the directives of gfortran's diagnostics: "%[N$]"
// and the conversion: s, c, d or i (an 'l' before them or before u for a
// long), u, L (a locus), C (the current locus: no argument is passed, but
// it holds a position as if one were), and %%. A directive without a
// number takes the position after the previous directive's, so the two
// kinds mix.
#include "FormatUnits.h"
#include "PrintfDirectives.h"

namespace formats {

namespace {

enum TType : TPrintfType
{
    tyString = 1,
    tyChar,
    tyInt,
    tyLong,
    tyUnsigned,
    tyUnsignedLong,
    tyLocus,
    tyCurrentLocus,
};

bool countable(TPrintfType type)
{
    return type == tyInt || type == tyLong || type == tyUnsigned || type == tyUnsignedLong;
}

class TGfcInternal final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "gfc-internal"; }
    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        TPrintfArguments arguments;
        bool bad = false;
        unsigned previous = 0;
        for (std::size_t i = text.find('%'); i != std::string_view::npos && !bad; i = text.find('%', i + 1)) {
            std::size_t p = i + 1;
            if (p < text.size() && text[p] == '%') {
                i = p;
                continue;
            }
            const unsigned number = PrintfPosition(text, p, bad);
            const bool isLong = p < text.size() && text[p] == 'l';
            if (isLong)
                ++p;
            if (p >= text.size()) {
                bad = true;
                break;
            }
            TType type{};
            switch (text[p]) {
            case 's':
                type = tyString;
                break;
            case 'c':
                type = tyChar;
                break;
            case 'd':
            case 'i':
                type = isLong ? tyLong : tyInt;
                break;
            case 'u':
                type = isLong ? tyUnsignedLong : tyUnsigned;
                break;
            case 'L':
                type = tyLocus;
                break;
            case 'C':
                type = tyCurrentLocus;
                break;
            default:
                bad = true;
                break;
            }
            i = p;
            if (isLong && type != tyLong && type != tyUnsignedLong)
                bad = true;
            previous = number != 0 ? number : previous + 1;
            arguments.Add(previous, type);
        }
        if (bad)
            arguments.Fail();
        return arguments.Finish(TPrintfNumbering::NoGaps);
    }
    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override
    {
        return PrintfCompare(identifier, form, mayOmitCount, countable);
    }
};

} // namespace

const TFormatLanguage& GfcInternalFormat()
{
    static const TGfcInternal language;
    return language;
}

} // namespace formats
