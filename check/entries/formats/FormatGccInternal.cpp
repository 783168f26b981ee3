// gcc-internal-format: the directives of GCC's diagnostics. "%[N$]" and
// modifiers in any order ('q' quoting, '+' and '#' as GCC's front ends
// read them, a size 'l', "ll" or 'w'), a precision for %s, and the
// conversion: C's d i u o x c s p, the trees D (or J) E F T V A K, the
// codes C L O P Q, a location H; %m, %%, %<, %> and %' take nothing.
#include "FormatUnits.h"
#include "PrintfDirectives.h"

namespace formats {

namespace {

enum TKind : TPrintfType
{
    kdInt = 1,
    kdUnsigned,
    kdChar,
    kdString,
    kdPointer,
    kdDecl, // D and J
    kdExpression,
    kdFunction,
    kdType,
    kdQualifiers,
    kdArguments,
    kdStatement,
    kdTreeCode,
    kdLanguage,
    kdOperator,
    kdParameter,
    kdAssignment,
    kdLocation,
};

enum TSize : TPrintfType
{
    szNone,
    szLong,
    szLongLong,
    szWide, // HOST_WIDE_INT
};

// A %m in a text: the translation keeps it.
constexpr unsigned markErrno = 1;

bool countable(TPrintfType type)
{
    const TPrintfType kind = type & 0xff;
    return kind == kdInt || kind == kdUnsigned;
}

// The kind a conversion letter takes, 0 for none of GCC's.
TKind kindOf(char c)
{
    switch (c) {
    case 'd':
    case 'i':
        return kdInt;
    case 'u':
    case 'o':
    case 'x':
        return kdUnsigned;
    case 'c':
        return kdChar;
    case 's':
        return kdString;
    case 'p':
        return kdPointer;
    case 'D':
    case 'J':
        return kdDecl;
    case 'E':
        return kdExpression;
    case 'F':
        return kdFunction;
    case 'T':
        return kdType;
    case 'V':
        return kdQualifiers;
    case 'A':
        return kdArguments;
    case 'K':
        return kdStatement;
    case 'C':
        return kdTreeCode;
    case 'L':
        return kdLanguage;
    case 'O':
        return kdOperator;
    case 'P':
        return kdParameter;
    case 'Q':
        return kdAssignment;
    case 'H':
        return kdLocation;
    default:
        return TKind{};
    }
}

class TGccInternal final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "gcc-internal"; }
    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        TPrintfArguments arguments;
        bool bad = false;
        for (std::size_t i = text.find('%'); i != std::string_view::npos && !bad; i = text.find('%', i + 1)) {
            std::size_t p = i + 1;
            const unsigned number = PrintfPosition(text, p, bad);
            // Modifiers in any order, each once; a size of one or two 'l'
            // or one 'w'.
            bool quote = false, plus = false, sharp = false;
            TSize size = szNone;
            bool modified = false;
            for (; p < text.size(); ++p) {
                const char c = text[p];
                bool& seen = c == 'q' ? quote : c == '+' ? plus : sharp;
                if (c == 'q' || c == '+' || c == '#') {
                    if (seen)
                        bad = true;
                    seen = true;
                } else if (c == 'l' && (size == szNone || size == szLong)) {
                    size = size == szNone ? szLong : szLongLong;
                } else if (c == 'w' && size == szNone) {
                    size = szWide;
                } else {
                    break;
                }
                modified = true;
            }
            bool precision = false;
            if (p < text.size() && text[p] == '.') {
                precision = true;
                ++p;
                if (p < text.size() && text[p] == '*') {
                    ++p;
                    const unsigned star = PrintfPosition(text, p, bad);
                    // A numbered precision comes before its string.
                    if ((number == 0) != (star == 0) || (number != 0 && star >= number))
                        bad = true;
                    arguments.Add(star, kdInt);
                } else if (p < text.size() && text[p] >= '0' && text[p] <= '9') {
                    PrintfNumber(text, p);
                } else {
                    bad = true;
                }
            }
            if (p >= text.size()) {
                bad = true;
                break;
            }
            const char c = text[p];
            i = p;
            if (c == '%' || c == '<' || c == '>' || c == '\'' || c == 'm') {
                if (modified || precision || number != 0)
                    bad = true;
                if (c == 'm')
                    arguments.Mark(markErrno);
                continue;
            }
            const TKind kind = kindOf(c);
            if (kind == TKind{} || (precision && kind != kdString))
                bad = true;
            else
                arguments.Add(number, kind | (kind == kdInt || kind == kdUnsigned ? size << 8 : 0));
        }
        if (bad)
            arguments.Fail();
        return arguments.Finish(TPrintfNumbering::GapsAllowed);
    }
    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override
    {
        return PrintfCompare(identifier, form, mayOmitCount, countable);
    }
};

} // namespace

const TFormatLanguage& GccInternalFormat()
{
    static const TGccInternal language;
    return language;
}

} // namespace formats
