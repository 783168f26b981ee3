// d-format: the format strings of D's std.format. A directive is "%",
// a position ("N$", "N:M$" for the arguments N to M, "N:$" for N to the
// last), flags, a width and a precision ('*' or "*N$" taking an int), a
// separator (",", a count or '*', and '?' taking the separator character)
// and a format character, or a compound "%(...%)" (with "%|" before its
// delimiter) that takes one range and whose inner directives format its
// elements. Numbered and unnumbered directives do not mix, and since
// std.format refuses arguments that the format string leaves unused, a
// translation leaves none out.
#include "FormatUnits.h"
#include "PrintfDirectives.h"

namespace formats {

namespace {

enum TType : TPrintfType
{
    tyString = 1, // %s, which takes any value
    tyChar,
    tyInteger, // also a width, precision or separator count
    tyFloat,
    tyRaw,
    tyRange,
    tySeparator,
    // Any other letter is a type's own format character: 0x100 + the letter.
    tyOwn = 0x100,
    // A type taken by every argument from a position on.
    tyRest = 0x10000,
};

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

TPrintfType typeOf(char c)
{
    switch (c) {
    case 's':
        return tyString;
    case 'c':
        return tyChar;
    case 'b':
    case 'd':
    case 'o':
    case 'x':
    case 'X':
        return tyInteger;
    case 'a':
    case 'A':
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
        return tyFloat;
    case 'r':
        return tyRaw;
    default:
        return isLetter(c) ? tyOwn + static_cast<unsigned char>(c) : 0;
    }
}

// An integer that does not start with '0' at p, moving p past it; 0 when
// there is none.
unsigned integer(std::string_view text, std::size_t& p)
{
    if (p >= text.size() || text[p] < '1' || text[p] > '9')
        return 0;
    return PrintfNumber(text, p);
}

class TD final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "d"; }
    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        TPrintfArguments arguments;
        bool bad = false;
        std::size_t depth = 0; // of compounds around the directive
        std::size_t budget = text.size();
        for (std::size_t i = text.find('%'); i != std::string_view::npos && !bad; i = text.find('%', i + 1)) {
            std::size_t p = i + 1;
            if (p >= text.size()) {
                bad = true;
                break;
            }
            const char next = text[p];
            if (next == '%') {
                i = p;
                continue;
            }
            if (next == ')' || next == '|') {
                // The end of a compound or of its elements' format.
                if (depth == 0)
                    bad = true;
                else if (next == ')')
                    --depth;
                i = p;
                continue;
            }
            const bool outside = depth == 0;
            auto add = [&](unsigned position, TPrintfType type) {
                if (outside)
                    arguments.Add(position, type);
            };
            if (next == '(' || (next == '-' && p + 1 < text.size() && text[p + 1] == '(')) {
                add(0, tyRange);
                ++depth;
                i = next == '(' ? p : p + 1;
                continue;
            }
            // The position: "N$", "N:M$" or "N:$"; digits without one are
            // a width.
            unsigned first = 0, last = 0;
            bool rest = false;
            {
                std::size_t q = p;
                const unsigned n = integer(text, q);
                if (n > 0 && q < text.size() && (text[q] == '$' || text[q] == ':')) {
                    first = last = n;
                    if (text[q] == ':') {
                        ++q;
                        last = integer(text, q);
                        rest = last == 0;
                    }
                    if (q >= text.size() || text[q] != '$' || (!rest && last < first)) {
                        bad = true;
                        break;
                    }
                    p = q + 1;
                }
            }
            // A range of positions costs what its text does.
            if (!rest && last - first >= budget) {
                bad = true;
                break;
            }
            budget -= rest ? 0 : last - first;
            while (p < text.size() && std::string_view("-+ 0#=").find(text[p]) != std::string_view::npos)
                ++p;
            // Width, precision and the separator's count: digits or '*'
            // ("*N$" but for the separator), each taking an integer.
            auto optional = [&](bool positional) {
                if (p < text.size() && text[p] == '*') {
                    ++p;
                    unsigned star = 0;
                    if (positional) {
                        std::size_t q = p;
                        const unsigned n = integer(text, q);
                        if (n > 0 && q < text.size() && text[q] == '$') {
                            star = n;
                            p = q + 1;
                        }
                    }
                    if ((star == 0) != (first == 0))
                        bad = true;
                    add(star, tyInteger);
                } else {
                    PrintfNumber(text, p);
                }
            };
            optional(true);
            if (p < text.size() && text[p] == '.') {
                ++p;
                optional(true);
            }
            if (p < text.size() && text[p] == ',') {
                ++p;
                optional(false);
                if (p < text.size() && text[p] == '?') {
                    ++p;
                    if (first != 0)
                        bad = true;
                    add(0, tySeparator);
                }
            }
            const TPrintfType type = p < text.size() ? typeOf(text[p]) : 0;
            if (type == 0) {
                bad = true;
                break;
            }
            if (first == 0)
                add(0, type);
            else if (rest)
                add(first, tyRest + type);
            else
                for (unsigned n = first; n <= last; ++n)
                    add(n, type);
            i = p;
        }
        if (bad || depth != 0)
            arguments.Fail();
        return arguments.Finish(TPrintfNumbering::NoGaps);
    }
    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override
    {
        return PrintfCompare(identifier, form, mayOmitCount, nullptr);
    }
};

} // namespace

const TFormatLanguage& DFormat()
{
    static const TD language;
    return language;
}

} // namespace formats
