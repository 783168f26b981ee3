// modula2-format: "%[-][0][width]C" with C one of s, c, d, u, x, and "%%";
// no positions, no precision.
#include "FormatUnits.h"
#include "PrintfDirectives.h"

namespace formats {

namespace {

enum TType : TPrintfType
{
    tyString = 1,
    tyChar,
    tyInt,
    tyUnsigned,
};

TPrintfType conversion(char c)
{
    switch (c) {
    case 's':
        return tyString;
    case 'c':
        return tyChar;
    case 'd':
        return tyInt;
    case 'u':
    case 'x':
        return tyUnsigned;
    default:
        return 0;
    }
}

bool countable(TPrintfType type)
{
    return type == tyInt || type == tyUnsigned;
}

class TModula2 final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "modula2"; }
    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        TPrintfArguments arguments;
        for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i + 1)) {
            std::size_t p = i + 1;
            if (p < text.size() && text[p] == '%') {
                i = p;
                continue;
            }
            if (p < text.size() && text[p] == '-')
                ++p;
            if (p < text.size() && text[p] == '0')
                ++p;
            PrintfNumber(text, p);
            const TPrintfType type = p < text.size() ? conversion(text[p]) : 0;
            if (type == 0)
                return nullptr;
            arguments.Add(0, type);
            i = p;
        }
        return arguments.Finish(TPrintfNumbering::Unnumbered);
    }
    // A form for one count may leave out the last argument where it is an
    // integer, as in C.
    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override
    {
        return PrintfCompare(identifier, form, mayOmitCount, countable);
    }
};

} // namespace

const TFormatLanguage& Modula2Format()
{
    static const TModula2 language;
    return language;
}

} // namespace formats
