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

// The size at p, if any, moving p past it.
TSize readSize(std::string_view text, std::size_t& p)
{
    if (p >= text.size())
        return szNone;
    const char c = text[p];
    const bool doubled = p + 1 < text.size() && text[p + 1] == c;
    switch (c) {
    case 'h':
        p += doubled ? 2u : 1u;
        return doubled ? szChar : szShort;
    case 'l':
        p += doubled ? 2u : 1u;
        return doubled ? szLongLong : szLong;
    case 'L':
    case 'q':
        ++p;
        return szLongLong;
    case 'j':
        ++p;
        return szIntMax;
    case 'z':
    case 'Z':
        ++p;
        return szSize;
    case 't':
        ++p;
        return szPtrDiff;
    default:
        return szNone;
    }
}

// The type of the argument a conversion takes after a size,
// PrintfNoArgument for one that takes none, 0 for no conversion of C's
// ('@' is Objective-C's, with `objects`).
TPrintfType conversionType(char c, TSize size, bool objects)
{
    const bool wide = size == szLong || size == szLongLong;
    switch (c) {
    case 'd':
    case 'i':
        return typeOf(kdInt, size);
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        return typeOf(kdUnsigned, size);
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        // Other sizes than long double's are ignored, as by printf.
        return typeOf(size == szLongLong ? kdLongDouble : kdDouble);
    case 'c':
        return typeOf(wide ? kdWideChar : kdChar);
    case 'C':
        return typeOf(kdWideChar);
    case 's':
        return typeOf(wide ? kdWideString : kdString);
    case 'S':
        return typeOf(kdWideString);
    case 'p':
        return typeOf(kdPointer);
    case 'n':
        return typeOf(kdCount, size);
    case '@':
        return objects ? typeOf(kdObject) : 0;
    case 'm': // strerror (errno)
    case '%':
        return PrintfNoArgument;
    default:
        return 0;
    }
}

// The reading of one text's directives, each in the order of its steps:
// position, flags, width, precision, then a size and a conversion or an
// <inttypes.h> macro. Each step's reader moves p past it and returns false
// when the text is no valid format string; the argument it takes, if any,
// is added on the way.
class TCPrintfReader
{
public:
    // room: the arguments' room, which a reading into directives read
    // before takes from them.
    TCPrintfReader(std::string_view text, bool translation, bool objects, std::vector<TPrintfArgument> room = {})
        : FText(text), FTranslation(translation), FObjects(objects), FArguments(std::move(room))
    {
    }

    std::unique_ptr<TDirectives> Read()
    {
        ReadDirectives();
        return FArguments.Finish(TPrintfNumbering::NoGaps);
    }

    bool ReadInto(TPrintfDirectives& into)
    {
        ReadDirectives();
        return FArguments.FinishInto(TPrintfNumbering::NoGaps, into);
    }

private:
    void ReadDirectives()
    {
        for (std::size_t i = FText.find('%'); i != std::string_view::npos; i = FText.find('%', i + 1)) {
            std::size_t p = i + 1;
            if (!readDirective(p)) {
                FArguments.Fail();
                break;
            }
            i = p;
        }
    }

    // One directive from the character after its '%'; p is left at its
    // last character.
    bool readDirective(std::size_t& p)
    {
        bool bad = false;
        const unsigned number = PrintfPosition(FText, p, bad);
        if (bad || !readFlags(p) || !readField(p, number) || !readPrecision(p, number))
            return false;
        if (p < FText.size() && FText[p] == '<')
            return readMacro(p, number);
        const TSize size = readSize(FText, p);
        if (p >= FText.size())
            return false;
        const TPrintfType type = conversionType(FText[p], size, FObjects);
        if (type == 0)
            return false;
        if (type != PrintfNoArgument)
            FArguments.Add(number, type);
        return true;
    }

    // The flags; 'I' (locale digits) is for translators only.
    bool readFlags(std::size_t& p) const
    {
        for (; p < FText.size() && std::string_view("-+ #0'I").find(FText[p]) != std::string_view::npos; ++p)
            if (FText[p] == 'I' && !FTranslation)
                return false;
        return true;
    }

    // A width: digits, or '*' taking an int, numbered ("*N$") when the
    // directive is.
    bool readField(std::size_t& p, unsigned number)
    {
        if (p >= FText.size() || FText[p] != '*') {
            PrintfNumber(FText, p);
            return true;
        }
        ++p;
        bool bad = false;
        const unsigned star = PrintfPosition(FText, p, bad);
        if (bad || (number == 0) != (star == 0))
            return false;
        FArguments.Add(star, typeOf(kdInt));
        return true;
    }

    // A precision: '.' and what a width may be.
    bool readPrecision(std::size_t& p, unsigned number)
    {
        if (p >= FText.size() || FText[p] != '.')
            return true;
        ++p;
        return readField(p, number);
    }

    // An <inttypes.h> macro such as "<PRId64>", as xgettext writes them, in
    // place of a size and a conversion; p is left at its '>'.
    bool readMacro(std::size_t& p, unsigned number)
    {
        const std::size_t close = FText.find('>', p);
        if (close == std::string_view::npos)
            return false;
        const std::string_view macro = FText.substr(p + 1, close - p - 1);
        const TSize size = macro.size() > 4 && macro.starts_with("PRI") ? macroSize(macro.substr(4)) : szNone;
        if (size == szNone || std::string_view("diouxX").find(macro[3]) == std::string_view::npos)
            return false;
        FArguments.Add(number, typeOf(macro[3] == 'd' || macro[3] == 'i' ? kdInt : kdUnsigned, size));
        p = close;
        return true;
    }

    std::string_view FText;
    bool FTranslation;
    bool FObjects;
    TPrintfArguments FArguments;
};

class TC final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "c"; }
    std::unique_ptr<TDirectives> Parse(std::string_view text, bool translation) const override
    {
        return ParseCPrintf(text, translation, false);
    }
    bool ParseInto(std::string_view text, bool translation, std::unique_ptr<TDirectives>& into) const override
    {
        return ParseCPrintfInto(text, translation, false, into);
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
    return TCPrintfReader(text, translation, objects).Read();
}

bool ParseCPrintfInto(std::string_view text, bool translation, bool objects, std::unique_ptr<TDirectives>& into)
{
    TPrintfDirectives& directives = PrintfRoom(into);
    return TCPrintfReader(text, translation, objects, std::move(directives.FArguments)).ReadInto(directives);
}

const TFormatLanguage& CFormat()
{
    static const TC language;
    return language;
}

} // namespace formats
