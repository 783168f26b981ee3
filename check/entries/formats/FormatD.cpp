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

// A directive's position: "N$" (First and Last N), "N:M$", "N:$" (Rest);
// First is 0 when there is none.
struct TDPosition {
    unsigned First = 0;
    unsigned Last = 0;
    bool Rest = false;
};

// The reading of one text's directives. Each step's reader moves p past
// it and returns false when the text is no valid format string; the
// arguments are taken on the way, those of directives inside a compound
// by its range alone.
class TDReader
{
public:
    explicit TDReader(std::string_view text) : FText(text), FBudget(text.size()) {}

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
        if (FDepth != 0)
            FArguments.Fail();
        return FArguments.Finish(TPrintfNumbering::NoGaps);
    }

private:
    // One directive from the character after its '%'; p is left at its
    // last character.
    bool readDirective(std::size_t& p)
    {
        if (p >= FText.size())
            return false;
        const char next = FText[p];
        if (next == '%')
            return true;
        if (next == ')' || next == '|')
            return closeCompound(next);
        FOutside = FDepth == 0;
        if (next == '(' || (next == '-' && p + 1 < FText.size() && FText[p + 1] == '(')) {
            add(0, tyRange);
            ++FDepth;
            if (next == '-')
                ++p;
            return true;
        }
        TDPosition position;
        if (!readPosition(p, position) || !charge(position))
            return false;
        while (p < FText.size() && std::string_view("-+ 0#=").find(FText[p]) != std::string_view::npos)
            ++p;
        if (!readCount(p, position, true))
            return false;
        if (p < FText.size() && FText[p] == '.') {
            ++p;
            if (!readCount(p, position, true))
                return false;
        }
        if (!readSeparator(p, position))
            return false;
        const TPrintfType type = p < FText.size() ? typeOf(FText[p]) : 0;
        if (type == 0)
            return false;
        addValue(position, type);
        return true;
    }

    // "%)" ends a compound, "%|" its elements' format.
    bool closeCompound(char next)
    {
        if (FDepth == 0)
            return false;
        if (next == ')')
            --FDepth;
        return true;
    }

    // The position, if any; digits without one are a width.
    bool readPosition(std::size_t& p, TDPosition& position) const
    {
        std::size_t q = p;
        const unsigned n = integer(FText, q);
        if (n == 0 || q >= FText.size() || (FText[q] != '$' && FText[q] != ':'))
            return true;
        position.First = position.Last = n;
        if (FText[q] == ':') {
            ++q;
            position.Last = integer(FText, q);
            position.Rest = position.Last == 0;
        }
        if (q >= FText.size() || FText[q] != '$' || (!position.Rest && position.Last < position.First))
            return false;
        p = q + 1;
        return true;
    }

    // A range of positions costs what its text does.
    bool charge(const TDPosition& position)
    {
        if (position.Rest)
            return true;
        const unsigned span = position.Last - position.First;
        if (span >= FBudget)
            return false;
        FBudget -= span;
        return true;
    }

    // A width, a precision or the separator's count: digits, or '*' taking
    // an integer ("*N$" where positional), numbered when the directive is.
    bool readCount(std::size_t& p, const TDPosition& position, bool positional)
    {
        if (p >= FText.size() || FText[p] != '*') {
            PrintfNumber(FText, p);
            return true;
        }
        ++p;
        unsigned star = 0;
        if (positional) {
            std::size_t q = p;
            const unsigned n = integer(FText, q);
            if (n > 0 && q < FText.size() && FText[q] == '$') {
                star = n;
                p = q + 1;
            }
        }
        if ((star == 0) != (position.First == 0))
            return false;
        add(star, tyInteger);
        return true;
    }

    // The separator: ',' and its count, then '?' taking the separator
    // character, which only an unnumbered directive can.
    bool readSeparator(std::size_t& p, const TDPosition& position)
    {
        if (p >= FText.size() || FText[p] != ',')
            return true;
        ++p;
        if (!readCount(p, position, false))
            return false;
        if (p >= FText.size() || FText[p] != '?')
            return true;
        ++p;
        if (position.First != 0)
            return false;
        add(0, tySeparator);
        return true;
    }

    // The format character's arguments: the next one, every one from a
    // position on, or each of a range of positions.
    void addValue(const TDPosition& position, TPrintfType type)
    {
        if (position.First == 0) {
            add(0, type);
            return;
        }
        if (position.Rest) {
            add(position.First, tyRest + type);
            return;
        }
        for (unsigned n = position.First; n <= position.Last; ++n)
            add(n, type);
    }

    void add(unsigned position, TPrintfType type)
    {
        if (FOutside)
            FArguments.Add(position, type);
    }

    std::string_view FText;
    TPrintfArguments FArguments;
    std::size_t FBudget;
    std::size_t FDepth = 0; // of compounds around the directive
    bool FOutside = true;   // the directive is in no compound
};

class TD final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "d"; }
    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override { return TDReader(text).Read(); }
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
