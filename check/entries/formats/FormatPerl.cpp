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

class TPerl final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "perl"; }

    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        auto arguments = std::make_unique<TArguments>();
        unsigned next = 1;
        // "N$" at p, if any: its N (0 when there is none); -1 for "0$".
        auto position = [&](std::size_t& p) -> long {
            std::size_t q = p;
            const unsigned n = pfx::ReadNumber(text, q);
            if (q == p || q >= text.size() || text[q] != '$')
                return 0;
            p = q + 1;
            return n == 0 ? -1 : static_cast<long>(n);
        };
        for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i)) {
            std::size_t p = i + 1;
            const long own = position(p);
            if (own < 0)
                return nullptr;
            while (p < text.size()
                   && (text[p] == '-' || text[p] == '+' || text[p] == ' ' || text[p] == '#' || text[p] == '0'))
                ++p;
            // The vector flag, with its joining string's argument, or a
            // '*' width.
            long joiner = -2; // -2: no vector; -1: the default joiner
            bool starWidth = false;
            long widthAt = 0;
            if (p < text.size() && text[p] == '*') {
                std::size_t q = p + 1;
                const long at = position(q);
                if (at < 0)
                    return nullptr;
                if (q < text.size() && text[q] == 'v') {
                    joiner = at;
                    p = q + 1;
                } else {
                    starWidth = true;
                    widthAt = at;
                    p = q;
                }
            } else if (p < text.size() && text[p] == 'v') {
                joiner = -1;
                ++p;
            }
            if (joiner != -2 && !starWidth) {
                // After the vector flag: a '0' flag, then the width.
                if (p < text.size() && text[p] == '0')
                    ++p;
                if (p < text.size() && text[p] == '*') {
                    ++p;
                    widthAt = position(p);
                    if (widthAt < 0)
                        return nullptr;
                    starWidth = true;
                }
            }
            if (!starWidth)
                pfx::ReadNumber(text, p);
            bool starPrecision = false;
            long precisionAt = 0;
            if (p < text.size() && text[p] == '.') {
                ++p;
                if (p < text.size() && text[p] == '*') {
                    ++p;
                    precisionAt = position(p);
                    if (precisionAt < 0)
                        return nullptr;
                    starPrecision = true;
                } else {
                    pfx::ReadNumber(text, p);
                }
            }
            unsigned size = 0;
            if (p + 1 < text.size() && text[p] == 'l' && text[p + 1] == 'l') {
                size = 3;
                p += 2;
            } else if (p < text.size()) {
                switch (text[p]) {
                case 'h':
                    size = 1;
                    ++p;
                    break;
                case 'l':
                    size = 2;
                    ++p;
                    break;
                case 'q':
                case 'L':
                    size = 3;
                    ++p;
                    break;
                case 'V':
                    size = 4;
                    ++p;
                    break;
                default:
                    break;
                }
            }
            if (p >= text.size())
                return nullptr;
            const char conversion = text[p];
            i = p + 1;
            // A '%' conversion prints a percent sign: "%5%", "%1$%", "%h%"
            // take no argument, though its '*' width, precision and vector
            // still take theirs, as gettext reads them.
            const bool percent = conversion == '%';
            const int base = percent ? kString : baseKind(conversion);
            if (base < 0)
                return nullptr;
            auto add = [&](long at, unsigned char kind) {
                arguments->Add(at > 0 ? static_cast<unsigned>(at) : next++, kind);
            };
            if (joiner >= 0)
                add(joiner, static_cast<unsigned char>(kVector | (size << 4)));
            // A width or precision is an int, as "%d" reads it.
            if (starWidth)
                add(widthAt, kSigned);
            if (starPrecision)
                add(precisionAt, kSigned);
            if (!percent || joiner != -2) {
                const unsigned kind = joiner != -2 ? unsigned{kVector} : static_cast<unsigned>(base);
                add(own, static_cast<unsigned char>(kind | (size << 4)));
            }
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

const TFormatLanguage& PerlFormat()
{
    static const TPerl language;
    return language;
}

} // namespace formats
