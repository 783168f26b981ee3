// boost-format: boost::format. A directive is "%N%" (argument N, as it
// prints), "%|directive|" (a printf directive whose conversion may be left
// out) or a printf directive: an optional position "N$", flags ('-',
// '+', ' ', '0', '#', '_', '\'', '='), a width (digits or '*'), a
// precision, a size (h, hh, l, ll, L) and a conversion. "%%" is a percent
// sign and "%n" takes no argument. A text takes its arguments either all
// by position or all unnumbered.
#include "FormatUnits.h"
#include "PfxDirectives.h"

#include <string_view>

namespace formats {

namespace {

using pfx::TArguments;

enum : unsigned char
{
    kAny, // 's', "%N%", "%|N$|": the argument as it prints
    kCharacter,
    kInteger,
    kFloat,
    kPointer,
};

bool countable(unsigned char kind)
{
    return kind == kInteger || kind == kAny;
}

// An argument printed as it is takes what another reference to it asks.
int mergeKinds(unsigned char a, unsigned char b)
{
    if (a == kAny)
        return b;
    if (b == kAny || a == b)
        return a;
    return -1;
}

// The kind of a conversion; -1 for 'n', which takes none; -2 for no
// conversion.
int conversionKind(char c)
{
    switch (c) {
    case 's':
    case 'S':
        return kAny;
    case 'c':
    case 'C':
        return kCharacter;
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        return kInteger;
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
        return kFloat;
    case 'p':
        return kPointer;
    case 'n':
        return -1;
    default:
        return -2;
    }
}

constexpr std::string_view flagCharacters = "-+ 0#_'=";

// The reading of one text's directives. Each step's reader moves p past
// it; those that can fail return false when the text is no valid format
// string.
class TBoostReader
{
public:
    explicit TBoostReader(std::string_view text) : FText(text) {}

    std::unique_ptr<TDirectives> Read()
    {
        for (std::size_t i = FText.find('%'); i != std::string_view::npos; i = FText.find('%', i)) {
            std::size_t p = i + 1;
            if (p < FText.size() && FText[p] == '%') {
                i = p + 1;
                continue;
            }
            if (!readDirective(p))
                return nullptr;
            i = p;
        }
        if ((FNumbered && FUnnumbered) || !FArguments->Settle(mergeKinds))
            return nullptr;
        return std::move(FArguments);
    }

private:
    // One directive from the character after its '%'; p is left after it.
    bool readDirective(std::size_t& p)
    {
        const bool bracketed = p < FText.size() && FText[p] == '|';
        if (bracketed)
            ++p;
        unsigned position = 0;
        std::size_t q = p;
        const unsigned n = pfx::ReadNumber(FText, q);
        if (q > p && q < FText.size() && (FText[q] == '$' || (FText[q] == '%' && !bracketed))) {
            if (n == 0)
                return false;
            p = q + 1;
            if (FText[q] == '%') {
                add(n, kAny);
                return true;
            }
            position = n;
        }
        while (p < FText.size() && flagCharacters.find(FText[p]) != std::string_view::npos)
            ++p;
        readCount(p);
        if (p < FText.size() && FText[p] == '.') {
            ++p;
            readCount(p);
        }
        skipSize(p);
        return readConversion(p, bracketed, position);
    }

    // A width or a precision: digits, or '*' taking an int.
    void readCount(std::size_t& p)
    {
        if (p < FText.size() && FText[p] == '*') {
            add(0, kInteger);
            ++p;
            return;
        }
        pfx::ReadNumber(FText, p);
    }

    // h, hh, l, ll or L, which change no argument's kind.
    void skipSize(std::size_t& p) const
    {
        if (p < FText.size() && (FText[p] == 'h' || FText[p] == 'l')) {
            if (p + 1 < FText.size() && FText[p + 1] == FText[p])
                ++p;
            ++p;
        } else if (p < FText.size() && FText[p] == 'L') {
            ++p;
        }
    }

    // The conversion, which a bracketed directive may leave out, and the
    // bracketed one's closing '|'.
    bool readConversion(std::size_t& p, bool bracketed, unsigned position)
    {
        if (p >= FText.size())
            return false;
        int kind = kAny;
        if (!bracketed || FText[p] != '|') {
            kind = conversionKind(FText[p]);
            if (kind == -2)
                return false;
            ++p;
        }
        if (bracketed) {
            if (p >= FText.size() || FText[p] != '|')
                return false;
            ++p;
        }
        if (kind >= 0)
            add(position, static_cast<unsigned char>(kind));
        return true;
    }

    // An argument at a position, or the next one when position is 0.
    void add(unsigned position, unsigned char kind)
    {
        if (position != 0) {
            FNumbered = true;
            FArguments->Add(position, kind);
            return;
        }
        FUnnumbered = true;
        FArguments->Add(FNext++, kind);
    }

    std::string_view FText;
    std::unique_ptr<TArguments> FArguments = std::make_unique<TArguments>();
    unsigned FNext = 1;
    bool FNumbered = false;
    bool FUnnumbered = false;
};

class TBoost final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "boost"; }

    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override { return TBoostReader(text).Read(); }

    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override
    {
        return pfx::CompareArguments(static_cast<const TArguments&>(identifier), static_cast<const TArguments&>(form),
                                     mayOmitCount, countable);
    }
};

} // namespace

const TFormatLanguage& BoostFormat()
{
    static const TBoost language;
    return language;
}

} // namespace formats
