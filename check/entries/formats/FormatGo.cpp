// go-format: the verbs of Go's package fmt. A directive is '%', flags of
// "+-# 0", an argument index "[N]" (from 1), a width (digits or '*', which
// takes an int argument, itself after an optional "[N]"), a precision ('.'
// and the same), another "[N]" before the verb, and the verb; "%%" is a '%'.
// After "[N]" the arguments go on from N + 1. An unknown verb, a '%' at the
// end, a malformed or zero index, an index followed by width digits or a
// '.', or one argument used by verbs that no one type suits make the text
// no valid format string.
//
// Each verb suits some kinds of value (%d integers, %s strings and values
// with a String or Error method, %v anything, ...): a form's verb for an
// argument must suit every kind that its identifier's does. A text that uses
// no index must use every argument (fmt reports the others as EXTRA), so a
// form for a single count may leave out an integer argument only where it
// uses an index.
#include "FormatUnits.h"
#include "MiscDirectives.h"

#include <algorithm>

namespace formats {

namespace {

// The kinds of value that a verb suits.
enum TGoKind : std::uint8_t
{
    kdBool = 1,
    kdInteger = 2,
    kdFloat = 4,  // and complex
    kdString = 8, // and byte slices
    kdPointer = 16,
    kdMethods = 32, // values with an Error or String method
    kdOther = 64,   // structs, slices, maps, ...
    kdAny = 127,
};

std::uint8_t verbKinds(char verb)
{
    switch (verb) {
    case 'v':
    case 'T':
        return kdAny;
    case 't':
        return kdBool;
    case 'c':
    case 'U':
    case 'O':
        return kdInteger;
    case 'd':
    case 'o':
        return kdInteger | kdPointer;
    case 'b':
        return kdInteger | kdFloat | kdPointer;
    case 'x':
    case 'X':
        return kdInteger | kdFloat | kdString | kdPointer | kdMethods;
    case 'q':
        return kdInteger | kdString | kdMethods;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
        return kdFloat;
    case 's':
        return kdString | kdMethods;
    case 'p':
        return kdPointer;
    case 'w':
        return kdMethods;
    default:
        return 0;
    }
}

// One argument's verbs together suit what each of them suits.
bool intersect(std::uint8_t kept, std::uint8_t added, std::uint8_t& merged)
{
    merged = kept & added;
    return merged != 0;
}

bool suitsAll(std::uint8_t identifier, std::uint8_t form)
{
    return (identifier & form) == identifier;
}

bool takesInteger(std::uint8_t identifier)
{
    return (identifier & kdInteger) != 0;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

constexpr std::uint32_t largestIndex = 100000000;

class TGoDirectives final : public TDirectives
{
public:
    TMiscArguments FArguments;
    bool FIndexed = false; // some directive has "[N]"
};

// The reading of one text's directives. Each step's reader moves p past
// it; those that can fail return false when the text is no valid format
// string. A verb or a '*' takes the current argument and moves it on.
class TGoReader
{
public:
    explicit TGoReader(std::string_view text) : FText(text) {}

    std::unique_ptr<TDirectives> Read()
    {
        for (std::size_t i = FText.find('%'); i != std::string_view::npos; i = FText.find('%', i)) {
            std::size_t p = i + 1;
            if (!readDirective(p))
                return nullptr;
            i = p + 1;
        }
        if (!FDirectives->FArguments.Settle(intersect))
            return nullptr;
        return std::move(FDirectives);
    }

private:
    // One directive from the character after its '%'; p is left at its
    // verb.
    bool readDirective(std::size_t& p)
    {
        while (p < FText.size() && std::string_view("+-# 0").find(FText[p]) != std::string_view::npos)
            ++p;
        bool indexed = false;
        if (!readIndex(p, indexed) || !readCount(p, indexed))
            return false;
        if (p + 1 < FText.size() && FText[p] == '.') {
            if (indexed)
                return false; // "%[3].2d"
            ++p;
            if (!readIndex(p, indexed) || !readCount(p, indexed))
                return false;
        }
        if (!indexed && !readIndex(p, indexed))
            return false;
        if (p >= FText.size())
            return false;
        const char verb = FText[p];
        if (verb == '%')
            return true;
        const std::uint8_t kinds = verbKinds(verb);
        if (kinds == 0)
            return false;
        take(kinds);
        return true;
    }

    // "[N]" at p, if any, making N the current argument; false when
    // malformed.
    bool readIndex(std::size_t& p, bool& found)
    {
        found = p < FText.size() && FText[p] == '[';
        if (!found)
            return true;
        FDirectives->FIndexed = true;
        std::size_t q = p + 1;
        std::uint32_t n = 0;
        for (; q < FText.size() && isDigit(FText[q]); ++q)
            n = std::min<std::uint32_t>(n * 10 + static_cast<std::uint32_t>(FText[q] - '0'), largestIndex);
        if (q == p + 1 || q >= FText.size() || FText[q] != ']' || n == 0)
            return false;
        FArgument = n;
        p = q + 1;
        return true;
    }

    // A width or a precision after its index, if any: '*' taking an int,
    // or digits, which may not follow an index ("%[3]2d"). A '*' uses the
    // index up.
    bool readCount(std::size_t& p, bool& indexed)
    {
        if (p < FText.size() && FText[p] == '*') {
            ++p;
            take(kdInteger);
            indexed = false;
            return true;
        }
        const std::size_t start = p;
        while (p < FText.size() && isDigit(FText[p]))
            ++p;
        return p == start || !indexed;
    }

    void take(std::uint8_t kinds)
    {
        FDirectives->FArguments.Add(FArgument, kinds);
        FArgument = std::min(FArgument + 1, largestIndex);
    }

    std::string_view FText;
    std::unique_ptr<TGoDirectives> FDirectives = std::make_unique<TGoDirectives>();
    std::uint32_t FArgument = 1; // the argument that the next verb or '*' takes
};

class TGo final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "go"; }

    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override { return TGoReader(text).Read(); }

    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override
    {
        const auto& want = static_cast<const TGoDirectives&>(identifier);
        const auto& got = static_cast<const TGoDirectives&>(form);
        return MiscArgumentsServe(want.FArguments, got.FArguments, mayOmitCount && got.FIndexed, suitsAll, takesInteger)
            ? TFormatFault::None
            : TFormatFault::Differ;
    }
};

} // namespace

const TFormatLanguage& GoFormat()
{
    static const TGo language;
    return language;
}

} // namespace formats
