// perl-format: Perl's sprintf. A directive is '%', an optional position
// "N$", flags ('-', '+', ' ', '#', '0'), an optional vector flag ('v',
// or "*v" / "*N$v" with the joining string from an argument of its own),
// a width (digits, '*' or "*N$"), a precision (the same after '.'), a
// size (h, l, ll, q, L, V) and a conversion; "%%" is a percent sign, as is
// a '%' conversion after flags. Unnumbered directives count on whatever
// positions the others name. An argument is read first as the joining
// string, then the width, the precision and the value.
#include "FormatUnits.h"
#include "PfxDirectives.h"

namespace formats {

namespace {

using pfx::TArguments;

// A kind is a base in the low four bits and a size above them: Perl's
// sizes keep integers of different widths apart, as gettext does.
enum : unsigned char
{
    kSigned,
    kUnsigned,
    kLongSigned,   // 'D'
    kLongUnsigned, // 'U'
    kLongOctal,    // 'O'
    kFloat,
    kCharacter,
    kString,
    kPointer,
    kCount,  // 'n'
    kVector, // a version string read as integers, or the string between
             // them, which gettext holds to the same kind
};

bool countable(unsigned char kind)
{
    const unsigned base = kind & 0x0f;
    return base <= kLongOctal;
}

int baseKind(char c)
{
    switch (c) {
    case 'd':
    case 'i':
        return kSigned;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
    case 'b':
    case 'B': // not in gettext 0.21; Perl has it since 5.10
        return kUnsigned;
    case 'D':
        return kLongSigned;
    case 'U':
        return kLongUnsigned;
    case 'O':
        return kLongOctal;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
        return kFloat;
    case 'c':
        return kCharacter;
    case 's':
        return kString;
    case 'p':
        return kPointer;
    case 'n':
        return kCount;
    default:
        return -1;
    }
}

// The size at p, if any, moving p past it: 0 for none, then h, l, ll (q,
// L) and V.
unsigned readSize(std::string_view text, std::size_t& p)
{
    if (p + 1 < text.size() && text[p] == 'l' && text[p + 1] == 'l') {
        p += 2;
        return 3;
    }
    if (p >= text.size())
        return 0;
    switch (text[p]) {
    case 'h':
        ++p;
        return 1;
    case 'l':
        ++p;
        return 2;
    case 'q':
    case 'L':
        ++p;
        return 3;
    case 'V':
        ++p;
        return 4;
    default:
        return 0;
    }
}

// What one directive takes besides its value. A position is 0 for the
// next argument, else the argument's.
struct TPerlDirective {
    long Own = 0;
    long Joiner = -2; // -2: no vector; -1: the default joiner
    bool StarWidth = false;
    long WidthAt = 0;
    bool StarPrecision = false;
    long PrecisionAt = 0;
    unsigned Size = 0;
};

// The reading of one text's directives. Each step's reader moves p past
// it and returns false when the text is no valid format string.
class TPerlReader
{
public:
    explicit TPerlReader(std::string_view text) : FText(text) {}

    std::unique_ptr<TDirectives> Read()
    {
        for (std::size_t i = FText.find('%'); i != std::string_view::npos; i = FText.find('%', i)) {
            std::size_t p = i + 1;
            if (!readDirective(p))
                return nullptr;
            i = p;
        }
        if (!FArguments->Settle(pfx::SameKindOnly))
            return nullptr;
        return std::move(FArguments);
    }

private:
    // One directive from the character after its '%'; p is left after its
    // conversion.
    bool readDirective(std::size_t& p)
    {
        TPerlDirective directive;
        directive.Own = readPosition(p);
        if (directive.Own < 0)
            return false;
        while (p < FText.size()
               && (FText[p] == '-' || FText[p] == '+' || FText[p] == ' ' || FText[p] == '#' || FText[p] == '0'))
            ++p;
        if (!readVectorAndWidth(p, directive) || !readPrecision(p, directive))
            return false;
        directive.Size = readSize(FText, p);
        if (p >= FText.size())
            return false;
        const char conversion = FText[p++];
        // A '%' conversion prints a percent sign: "%5%", "%1$%", "%h%"
        // take no argument, though its '*' width, precision and vector
        // still take theirs, as gettext reads them.
        const bool percent = conversion == '%';
        const int base = percent ? kString : baseKind(conversion);
        if (base < 0)
            return false;
        addArguments(directive, percent, static_cast<unsigned>(base));
        return true;
    }

    // "N$" at p, if any: its N (0 when there is none); -1 for "0$".
    long readPosition(std::size_t& p) const
    {
        std::size_t q = p;
        const unsigned n = pfx::ReadNumber(FText, q);
        if (q == p || q >= FText.size() || FText[q] != '$')
            return 0;
        p = q + 1;
        return n == 0 ? -1 : static_cast<long>(n);
    }

    // The vector flag, with its joining string's argument ("*v", "*N$v"),
    // or a '*' width; after the vector flag a '0' flag and the width.
    bool readVectorAndWidth(std::size_t& p, TPerlDirective& directive) const
    {
        if (p < FText.size() && FText[p] == '*') {
            std::size_t q = p + 1;
            const long at = readPosition(q);
            if (at < 0)
                return false;
            if (q < FText.size() && FText[q] == 'v') {
                directive.Joiner = at;
                p = q + 1;
            } else {
                directive.StarWidth = true;
                directive.WidthAt = at;
                p = q;
            }
        } else if (p < FText.size() && FText[p] == 'v') {
            directive.Joiner = -1;
            ++p;
        }
        if (directive.Joiner != -2 && !directive.StarWidth) {
            if (p < FText.size() && FText[p] == '0')
                ++p;
            if (p < FText.size() && FText[p] == '*') {
                ++p;
                directive.WidthAt = readPosition(p);
                if (directive.WidthAt < 0)
                    return false;
                directive.StarWidth = true;
            }
        }
        if (!directive.StarWidth)
            pfx::ReadNumber(FText, p);
        return true;
    }

    // A precision: '.' and digits, '*' or "*N$".
    bool readPrecision(std::size_t& p, TPerlDirective& directive) const
    {
        if (p >= FText.size() || FText[p] != '.')
            return true;
        ++p;
        if (p >= FText.size() || FText[p] != '*') {
            pfx::ReadNumber(FText, p);
            return true;
        }
        ++p;
        directive.PrecisionAt = readPosition(p);
        if (directive.PrecisionAt < 0)
            return false;
        directive.StarPrecision = true;
        return true;
    }

    // The directive's arguments in the order Perl takes them: the joining
    // string, the width, the precision, the value. A width or precision is
    // an int, as "%d" reads it.
    void addArguments(const TPerlDirective& directive, bool percent, unsigned base)
    {
        const unsigned sizeBits = directive.Size << 4;
        if (directive.Joiner >= 0)
            add(directive.Joiner, static_cast<unsigned char>(kVector | sizeBits));
        if (directive.StarWidth)
            add(directive.WidthAt, kSigned);
        if (directive.StarPrecision)
            add(directive.PrecisionAt, kSigned);
        if (percent && directive.Joiner == -2)
            return;
        const unsigned kind = directive.Joiner != -2 ? unsigned{kVector} : base;
        add(directive.Own, static_cast<unsigned char>(kind | sizeBits));
    }

    void add(long at, unsigned char kind) { FArguments->Add(at > 0 ? static_cast<unsigned>(at) : FNext++, kind); }

    std::string_view FText;
    std::unique_ptr<TArguments> FArguments = std::make_unique<TArguments>();
    unsigned FNext = 1;
};

class TPerl final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "perl"; }

    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override { return TPerlReader(text).Read(); }

    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override
    {
        return pfx::CompareArguments(static_cast<const TArguments&>(identifier), static_cast<const TArguments&>(form),
                                     mayOmitCount, countable);
    }
};

} // namespace

const TFormatLanguage& PerlFormat()
{
    static const TPerl language;
    return language;
}

} // namespace formats
