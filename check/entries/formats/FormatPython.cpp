// python-format: the '%' operator of Python strings. A directive is
// '%' ['(' key ')'] flags [width] ['.' precision] [h|l|L] conversion, where
// width and precision may be '*' (an integer argument of its own). A text
// takes either a tuple (unnamed directives, taken in order) or a mapping
// (named ones, in any order and as often as wanted), never both.
#include "BraceDirectives.h"
#include "FormatUnits.h"

#include <vector>

namespace formats {

namespace {

using namespace brace;

// What a conversion takes. Named '%%' ("%(key)%") looks its key up and
// prints nothing of it, a kind of its own.
enum : unsigned
{
    TypeInteger = 1,
    TypeFloat = 2,
    TypeCharacter = 4,
    TypeAny = 8, // s, r, a: str(), repr() or ascii() of any object
    TypePercent = 16,
};

bool isFlag(char c)
{
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0';
}

unsigned conversionType(char c)
{
    switch (c) {
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        return TypeInteger;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
        return TypeFloat;
    case 'c':
        return TypeCharacter;
    case 's':
    case 'r':
    case 'a':
        return TypeAny;
    case '%':
        return TypePercent;
    default:
        return 0;
    }
}

class TPythonDirectives final : public TBraceDirectives
{
public:
    // The unnamed directives' arguments in order, '*' ones included.
    std::vector<unsigned> FTuple;
};

bool servesEqual(unsigned identifierTypes, unsigned formTypes)
{
    return identifierTypes == formTypes;
}

bool countFills(unsigned identifierTypes)
{
    return identifierTypes == TypeInteger || identifierTypes == TypeAny;
}

// The ')' that closes a key from start on, npos when there is none. Python
// counts parentheses in the key: "%(a(b)c)s" is key "a(b)c".
std::size_t keyEnd(std::string_view text, std::size_t start)
{
    std::size_t depth = 1;
    for (std::size_t p = start; p < text.size(); ++p) {
        if (text[p] == '(')
            ++depth;
        else if (text[p] == ')' && --depth == 0)
            return p;
    }
    return std::string_view::npos;
}

// A width or a precision: digits, or '*' taking an integer from the tuple,
// which a directive with a key cannot.
bool readCount(std::string_view text, std::size_t& p, bool hasKey, std::vector<unsigned>& tuple)
{
    if (p >= text.size() || text[p] != '*') {
        while (p < text.size() && IsDigit(text[p]))
            ++p;
        return true;
    }
    if (hasKey)
        return false;
    tuple.push_back(TypeInteger);
    ++p;
    return true;
}

class TPython final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "python"; }

    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        auto result = std::make_unique<TPythonDirectives>();
        bool named = false;
        const std::size_t size = text.size();
        for (std::size_t pos = text.find('%'); pos != std::string_view::npos; pos = text.find('%', pos)) {
            std::size_t p = pos + 1;
            std::string_view key;
            bool hasKey = false;
            if (p < size && text[p] == '(') {
                const std::size_t close = keyEnd(text, p + 1);
                if (close == std::string_view::npos)
                    return nullptr;
                key = text.substr(p + 1, close - p - 1);
                hasKey = true;
                p = close + 1;
            }
            while (p < size && isFlag(text[p]))
                ++p;
            if (!readCount(text, p, hasKey, result->FTuple))
                return nullptr;
            if (p < size && text[p] == '.') {
                ++p;
                if (!readCount(text, p, hasKey, result->FTuple))
                    return nullptr;
            }
            if (p < size && (text[p] == 'h' || text[p] == 'l' || text[p] == 'L'))
                ++p;
            if (p >= size)
                return nullptr;
            const unsigned type = conversionType(text[p]);
            if (type == 0)
                return nullptr;
            if (hasKey) {
                result->Use(key, type);
                named = true;
            } else if (type != TypePercent) {
                result->FTuple.push_back(type);
            }
            pos = p + 1;
        }
        if (named && !result->FTuple.empty())
            return nullptr;
        if (!result->Finish(MergeEqual))
            return nullptr;
        return result;
    }

    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override
    {
        const auto& expected = static_cast<const TPythonDirectives&>(identifier);
        const auto& given = static_cast<const TPythonDirectives&>(form);
        // A tuple is taken whole: Python fails on one argument too many or
        // too few, so no form may leave one out.
        if (expected.FTuple != given.FTuple)
            return TFormatFault::Differ;
        static constexpr TBraceRules rules{servesEqual, countFills, false};
        return CompareArguments(expected, given, mayOmitCount, rules);
    }
};

} // namespace

const TFormatLanguage& PythonFormat()
{
    static const TPython language;
    return language;
}

} // namespace formats
