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

// The reading of one text's directives. Each step's reader moves p past
// it and returns false when the text is no valid format string; the
// arguments are taken on the way.
class TGccInternalReader
{
public:
    explicit TGccInternalReader(std::string_view text) : FText(text) {}

    std::unique_ptr<TDirectives> Read()
    {
        for (std::size_t i = FText.find('%'); i != std::string_view::npos; i = FText.find('%', i + 1)) {
            std::size_t p = i + 1;
            if (!readDirective(p)) {
                FArguments.Fail();
                break;
            }
            i = p;
        }
        return FArguments.Finish(TPrintfNumbering::GapsAllowed);
    }

private:
    // One directive from the character after its '%'; p is left at its
    // conversion.
    bool readDirective(std::size_t& p)
    {
        bool bad = false;
        const unsigned number = PrintfPosition(FText, p, bad);
        TSize size = szNone;
        bool modified = false;
        bool precision = false;
        if (bad || !readModifiers(p, size, modified) || !readPrecision(p, number, precision) || p >= FText.size())
            return false;
        const char c = FText[p];
        if (c == '%' || c == '<' || c == '>' || c == '\'' || c == 'm') {
            if (modified || precision || number != 0)
                return false;
            if (c == 'm')
                FArguments.Mark(markErrno);
            return true;
        }
        const TKind kind = kindOf(c);
        if (kind == TKind{} || (precision && kind != kdString))
            return false;
        FArguments.Add(number, kind | (kind == kdInt || kind == kdUnsigned ? size << 8 : 0));
        return true;
    }

    // Modifiers in any order, each once; a size of one or two 'l' or one
    // 'w'.
    bool readModifiers(std::size_t& p, TSize& size, bool& modified) const
    {
        bool quote = false, plus = false, sharp = false;
        for (; p < FText.size(); ++p) {
            const char c = FText[p];
            bool& seen = c == 'q' ? quote : c == '+' ? plus : sharp;
            if (c == 'q' || c == '+' || c == '#') {
                if (seen)
                    return false;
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
        return true;
    }

    // A precision: '.' and digits, or ".*" taking an int, numbered when
    // the directive is.
    bool readPrecision(std::size_t& p, unsigned number, bool& precision)
    {
        if (p >= FText.size() || FText[p] != '.')
            return true;
        precision = true;
        ++p;
        if (p < FText.size() && FText[p] >= '0' && FText[p] <= '9') {
            PrintfNumber(FText, p);
            return true;
        }
        if (p >= FText.size() || FText[p] != '*')
            return false;
        ++p;
        bool bad = false;
        const unsigned star = PrintfPosition(FText, p, bad);
        // A numbered precision comes before its string.
        if (bad || (number == 0) != (star == 0) || (number != 0 && star >= number))
            return false;
        FArguments.Add(star, kdInt);
        return true;
    }

    std::string_view FText;
    TPrintfArguments FArguments;
};

class TGccInternal final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "gcc-internal"; }
    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        return TGccInternalReader(text).Read();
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
