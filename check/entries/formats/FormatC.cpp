// c-format: the directives of C's printf, as msgfmt -c holds them.
// "%[N$][flags][width][.precision][size]C" or "%<PRIxNN>" for the macros of
// <inttypes.h>; '*' ("*N$" in a numbered directive) takes an int. Numbered
// and unnumbered directives never mix, positions run from 1 without a gap
// and keep one type. %%, %m and a '%' after flags take nothing; the 'I'
// flag is a translator's. L and q read as ll, Z as z; each macro is a size
// of its own but MAX, which is j's.
#include "FormatUnits.h"
#include "PrintfDirectives.h"

namespace formats {

namespace {

// An argument's type: its kind in the low byte, the size of an integer (or
// of a count's target) in the next.
enum TKind : TPrintfType
{
    kdInt = 1,
    kdUnsigned,
    kdDouble,
    kdLongDouble,
    kdChar,
    kdWideChar,
    kdString,
    kdWideString,
    kdPointer,
    kdCount,
    kdObject,
};

enum TSize : TPrintfType
{
    szNone,
    szChar,     // hh
    szShort,    // h
    szLong,     // l
    szLongLong, // ll, L, q
    szIntMax,   // j, and <inttypes.h>'s MAX
    szSize,     // z, Z
    szPtrDiff,  // t
    // <inttypes.h>'s others, each its own size: 8, 16, 32, 64; LEAST8 ...;
    // FAST8 ...; PTR.
    szMacro8,
    szMacroPtr = szMacro8 + 12,
};

constexpr TPrintfType typeOf(TKind kind, TSize size = szNone)
{
    return kind | size << 8;
}

// The size of an <inttypes.h> macro's name after "PRI" and its conversion
// letter: "64", "LEAST8", "MAX", ...; szNone when there is no such macro.
TSize macroSize(std::string_view name)
{
    if (name == "MAX")
        return szIntMax;
    if (name == "PTR")
        return szMacroPtr;
    unsigned group = 0;
    if (name.starts_with("LEAST")) {
        group = 1;
        name.remove_prefix(5);
    } else if (name.starts_with("FAST")) {
        group = 2;
        name.remove_prefix(4);
    }
    static constexpr std::string_view bits[] = {"8", "16", "32", "64"};
    for (unsigned i = 0; i < 4; ++i)
        if (name == bits[i])
            return static_cast<TSize>(szMacro8 + group * 4 + i);
    return szNone;
}

class TC final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "c"; }
    std::unique_ptr<TDirectives> Parse(std::string_view text, bool translation) const override
    {
        return ParseCPrintf(text, translation, false);
    }
    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override
    {
        return PrintfCompare(identifier, form, mayOmitCount, CPrintfCountable);
    }
};

} // namespace

bool CPrintfCountable(TPrintfType type)
{
    const TPrintfType kind = type & 0xff;
    return kind == kdInt || kind == kdUnsigned;
}

std::unique_ptr<TDirectives> ParseCPrintf(std::string_view text, bool translation, bool objects)
{
    TPrintfArguments arguments;
    bool bad = false;
    for (std::size_t i = text.find('%'); i != std::string_view::npos && !bad; i = text.find('%', i + 1)) {
        std::size_t p = i + 1;
        const unsigned number = PrintfPosition(text, p, bad);
        // Flags; 'I' (locale digits) is for translators only.
        while (p < text.size() && std::string_view("-+ #0'I").find(text[p]) != std::string_view::npos) {
            if (text[p] == 'I' && !translation)
                bad = true;
            ++p;
        }
        // Width and precision: digits, or '*' taking an int, numbered when
        // the directive is.
        for (int field = 0; field < 2; ++field) {
            if (field == 1) {
                if (p >= text.size() || text[p] != '.')
                    break;
                ++p;
            }
            if (p < text.size() && text[p] == '*') {
                ++p;
                const unsigned star = PrintfPosition(text, p, bad);
                if ((number == 0) != (star == 0))
                    bad = true;
                arguments.Add(star, typeOf(kdInt));
            } else {
                PrintfNumber(text, p);
            }
        }
        if (p < text.size() && text[p] == '<') {
            // <inttypes.h> macros such as <PRId64>, as xgettext writes them.
            const std::size_t close = text.find('>', p);
            if (close == std::string_view::npos) {
                bad = true;
                break;
            }
            const std::string_view macro = text.substr(p + 1, close - p - 1);
            const TSize size = macro.size() > 4 && macro.starts_with("PRI") ? macroSize(macro.substr(4)) : szNone;
            if (size == szNone || std::string_view("diouxX").find(macro[3]) == std::string_view::npos) {
                bad = true;
                break;
            }
            arguments.Add(number, typeOf(macro[3] == 'd' || macro[3] == 'i' ? kdInt : kdUnsigned, size));
            i = close;
            continue;
        }
        TSize size = szNone;
        if (p < text.size()) {
            switch (text[p]) {
            case 'h':
                size = szShort;
                if (p + 1 < text.size() && text[p + 1] == 'h') {
                    size = szChar;
                    ++p;
                }
                ++p;
                break;
            case 'l':
                size = szLong;
                if (p + 1 < text.size() && text[p + 1] == 'l') {
                    size = szLongLong;
                    ++p;
                }
                ++p;
                break;
            case 'L':
            case 'q':
                size = szLongLong;
                ++p;
                break;
            case 'j':
                size = szIntMax;
                ++p;
                break;
            case 'z':
            case 'Z':
                size = szSize;
                ++p;
                break;
            case 't':
                size = szPtrDiff;
                ++p;
                break;
            default:
                break;
            }
        }
        if (p >= text.size()) {
            bad = true;
            break;
        }
        const bool wide = size == szLong || size == szLongLong;
        switch (text[p]) {
        case 'd':
        case 'i':
            arguments.Add(number, typeOf(kdInt, size));
            break;
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            arguments.Add(number, typeOf(kdUnsigned, size));
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            // Other sizes than long double's are ignored, as by printf.
            arguments.Add(number, typeOf(size == szLongLong ? kdLongDouble : kdDouble));
            break;
        case 'c':
            arguments.Add(number, typeOf(wide ? kdWideChar : kdChar));
            break;
        case 'C':
            arguments.Add(number, typeOf(kdWideChar));
            break;
        case 's':
            arguments.Add(number, typeOf(wide ? kdWideString : kdString));
            break;
        case 'S':
            arguments.Add(number, typeOf(kdWideString));
            break;
        case 'p':
            arguments.Add(number, typeOf(kdPointer));
            break;
        case 'n':
            arguments.Add(number, typeOf(kdCount, size));
            break;
        case '@':
            if (!objects)
                bad = true;
            else
                arguments.Add(number, typeOf(kdObject));
            break;
        case 'm': // strerror (errno): no argument
        case '%':
            break;
        default:
            bad = true;
            break;
        }
        i = p;
    }
    if (bad)
        arguments.Fail();
    return arguments.Finish(TPrintfNumbering::NoGaps);
}

const TFormatLanguage& CFormat()
{
    static const TC language;
    return language;
}

} // namespace formats
