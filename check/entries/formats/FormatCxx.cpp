// c++-format: std::format and std::vformat. A field is '{' [number] [':'
// options] '}' with '{{' and '}}' for braces; numbers are all given or all
// left to count up, and the options' width and precision may be fields ('{}',
// '{1}') of integer arguments. Standard options,
// [[fill]align][sign][#][0][width][.precision][L][type], tell which types
// their argument may have; any other options without braces (chrono ones,
// say) belong to a type of the program's own. A form may use its identifier's
// arguments in any order and as often as it likes, each in a way that holds
// for every type the identifier's uses allow.
#include "BraceDirectives.h"
#include "FormatUnits.h"

#include <cstring>

namespace formats {

namespace {

using namespace brace;

// The types an argument may have, as bits.
enum : unsigned
{
    TypeBool = 1,
    TypeChar = 2,
    TypeInteger = 4,
    TypeFloat = 8,
    TypeString = 16,
    TypePointer = 32,
    TypeOther = 64, // a type with a formatter of the program's own
    TypeAll = 127,
};

constexpr unsigned integerLike = TypeInteger | TypeChar | TypeBool;

// The types a presentation type suits; 0 for no presentation type.
unsigned presentationTypes(char c)
{
    switch (c) {
    case 's':
        return TypeString | TypeBool;
    case '?':
        return TypeString | TypeChar;
    case 'c':
    case 'b':
    case 'B':
    case 'd':
    case 'o':
    case 'x':
    case 'X':
        return integerLike;
    case 'a':
    case 'A':
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
        return TypeFloat;
    case 'p':
    case 'P':
        return TypePointer;
    default:
        return 0;
    }
}

bool mergeTypes(unsigned& into, unsigned other)
{
    into &= other;
    return into != 0;
}

bool servesTypes(unsigned identifierTypes, unsigned formTypes)
{
    return (identifierTypes & ~formTypes) == 0;
}

bool countFills(unsigned identifierTypes)
{
    return (identifierTypes & TypeInteger) != 0;
}

bool isAlign(char c)
{
    return c == '<' || c == '>' || c == '^';
}

// The standard types that options suit: those of the presentation type
// (all but a program's own when there is none), narrowed by a sign, '#'
// or '0' (numeric), a precision and 'L' (local).
unsigned standardTypes(unsigned presentation, bool numeric, bool precision, bool local)
{
    unsigned types = presentation != 0 ? presentation : TypeAll & ~TypeOther;
    if (numeric)
        types &= presentation == integerLike ? integerLike : TypeInteger | TypeFloat;
    if (precision)
        types &= TypeFloat | TypeString;
    if (local)
        types &= TypeInteger | TypeFloat | TypeBool | TypeChar;
    return types;
}

class TCxxParser
{
public:
    TCxxParser(std::string_view text, TBraceDirectives& out) : FText(text), FOut(out) {}

    bool Parse()
    {
        return ScanFields(FText, [this](std::size_t p) { return Field(p); });
    }

private:
    static constexpr auto fail = std::string_view::npos;

    // An argument's number at p, or the next one when there is none: its key,
    // or an empty key when the numbers are mixed or malformed.
    std::string ArgumentId(std::size_t& p)
    {
        const std::size_t start = p;
        if (p < FText.size() && FText[p] == '0') {
            ++p;
        } else {
            while (p < FText.size() && IsDigit(FText[p]))
                ++p;
        }
        if (p > start) {
            if (FAutomatic)
                return {};
            FManual = true;
            return NumberKey(FText.substr(start, p - start));
        }
        if (FManual)
            return {};
        FAutomatic = true;
        return NumberKey(FNext++);
    }

    std::size_t Field(std::size_t p)
    {
        std::string key = ArgumentId(p);
        if (key.empty() || p >= FText.size())
            return fail;
        if (FText[p] == '}') {
            FOut.Use(std::move(key), TypeAll);
            return p + 1;
        }
        if (FText[p] != ':')
            return fail;
        const std::size_t optionsStart = ++p;
        unsigned types = TypeAll;
        if (StandardOptions(p, types)) {
            FOut.Use(std::move(key), types);
            return p + 1;
        }
        // Some other options: they run to the '}' and may hold no '{'.
        const std::size_t close = FText.find_first_of("{}", optionsStart);
        if (close == std::string_view::npos || FText[close] == '{')
            return fail;
        FOut.Use(std::move(key), TypeOther);
        return close + 1;
    }

    // Standard options at p, ending at their '}' (where p is left), and the
    // types they suit; false when the text at p is none. Uses the width's
    // and precision's arguments only when they are.
    bool StandardOptions(std::size_t& p, unsigned& types)
    {
        const std::size_t size = FText.size();
        std::size_t q = p;
        SkipFillAndAlign(q);
        const bool numeric = SkipNumericFlags(q);
        std::string widthKey;
        std::string precisionKey;
        if (!Count(q, widthKey, false))
            return false;
        bool precision = false;
        if (q < size && FText[q] == '.') {
            ++q;
            precision = true;
            if (!Count(q, precisionKey, true))
                return false;
        }
        bool local = false;
        if (q < size && FText[q] == 'L') {
            local = true;
            ++q;
        }
        unsigned presentation = 0;
        if (q < size && FText[q] != '}') {
            presentation = presentationTypes(FText[q]);
            if (presentation == 0)
                return false;
            ++q;
        }
        if (q >= size || FText[q] != '}')
            return false;
        const unsigned standard = standardTypes(presentation, numeric, precision, local);
        // No standard type takes it ("{:.2d}"): options of some other type.
        if (standard == 0)
            return false;
        // A type of the program's own may read standard options too.
        types = standard | TypeOther;
        if (!widthKey.empty())
            FOut.Use(std::move(widthKey), TypeInteger);
        if (!precisionKey.empty())
            FOut.Use(std::move(precisionKey), TypeInteger);
        p = q;
        return true;
    }

    // A fill character and an alignment, or an alignment alone, at q.
    void SkipFillAndAlign(std::size_t& q) const
    {
        const std::size_t size = FText.size();
        if (q >= size)
            return;
        const std::size_t fill = CharLength(FText, q);
        if (q + fill < size && isAlign(FText[q + fill]) && FText[q] != '{' && FText[q] != '}')
            q += fill + 1;
        else if (isAlign(FText[q]))
            ++q;
    }

    // A sign, '#' and '0' at q, each if given; whether any was, which only
    // numbers take.
    bool SkipNumericFlags(std::size_t& q) const
    {
        const std::size_t size = FText.size();
        bool numeric = false;
        if (q < size && (FText[q] == '+' || FText[q] == '-' || FText[q] == ' ')) {
            numeric = true;
            ++q;
        }
        if (q < size && FText[q] == '#') {
            numeric = true;
            ++q;
        }
        if (q < size && FText[q] == '0') {
            numeric = true;
            ++q;
        }
        return numeric;
    }

    // A width or precision at q: digits, or a field of its own whose key is
    // set; nothing is a width, not a precision.
    bool Count(std::size_t& q, std::string& key, bool required)
    {
        const std::size_t size = FText.size();
        if (q < size && FText[q] == '{') {
            ++q;
            key = ArgumentId(q);
            if (key.empty() || q >= size || FText[q] != '}')
                return false;
            ++q;
            return true;
        }
        const std::size_t start = q;
        while (q < size && IsDigit(FText[q]))
            ++q;
        return q > start || !required;
    }

    std::string_view FText;
    TBraceDirectives& FOut;
    unsigned long FNext = 0;
    bool FAutomatic = false;
    bool FManual = false;
};

class TCxx final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "c++"; }

    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        auto result = std::make_unique<TBraceDirectives>();
        if (text.find_first_of("{}") == std::string_view::npos)
            return result;
        TCxxParser parser(text, *result);
        if (!parser.Parse() || !result->Finish(mergeTypes))
            return nullptr;
        return result;
    }

    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override
    {
        static constexpr TBraceRules rules{servesTypes, countFills, false};
        return CompareArguments(identifier, form, mayOmitCount, rules);
    }
};

} // namespace

const TFormatLanguage& CxxFormat()
{
    static const TCxx language;
    return language;
}

} // namespace formats
