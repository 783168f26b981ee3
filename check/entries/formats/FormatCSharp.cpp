// csharp-format: String.Format. A directive is '{' number [',' ['-'] width]
// [':' format] '}' with no blanks; '{{' and '}}' are braces, a format ends
// at the first '}' and may hold '{' only doubled, and no other brace may
// stand alone. The program passes at least
// as many arguments as the identifier's highest number shows, so a form
// may use any of those, in any order and as often as it likes; it may not
// go higher, and it may not leave out a number its identifier uses (msgfmt
// 0.21 compares only the highest numbers and misses a dropped "{0}" in
// "{0} of {1}").
#include "BraceDirectives.h"
#include "FormatUnits.h"

#include <algorithm>
#include <vector>

namespace formats {

namespace {

using namespace brace;

class TCSharpDirectives final : public TDirectives
{
public:
    // The numbers used, ascending, each once.
    std::vector<unsigned long> FNumbers;
};

// Reads digits at p; false when there are none.
bool readNumber(std::string_view text, std::size_t& p, unsigned long& number)
{
    const std::size_t start = p;
    number = 0;
    while (p < text.size() && IsDigit(text[p])) {
        // Saturates: no program passes a billion arguments.
        if (number < 1000000000UL)
            number = number * 10 + static_cast<unsigned long>(text[p] - '0');
        ++p;
    }
    return p > start;
}

class TCSharp final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "csharp"; }

    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        auto result = std::make_unique<TCSharpDirectives>();
        const std::size_t size = text.size();
        for (std::size_t pos = text.find_first_of("{}"); pos != std::string_view::npos;
             pos = text.find_first_of("{}", pos)) {
            if (pos + 1 < size && text[pos + 1] == text[pos]) {
                pos += 2;
                continue;
            }
            if (text[pos] == '}')
                return nullptr;
            std::size_t p = pos + 1;
            unsigned long number = 0;
            if (!readNumber(text, p, number))
                return nullptr;
            if (p < size && text[p] == ',') {
                ++p;
                if (p < size && text[p] == '-')
                    ++p;
                unsigned long width = 0;
                if (!readNumber(text, p, width))
                    return nullptr;
            }
            if (p < size && text[p] == ':') {
                // The format runs to the first '}'; a '{' in it is doubled.
                for (++p;; ++p) {
                    if (p >= size)
                        return nullptr;
                    if (text[p] == '}')
                        break;
                    if (text[p] == '{') {
                        if (p + 1 >= size || text[p + 1] != '{')
                            return nullptr;
                        ++p;
                    }
                }
            }
            if (p >= size || text[p] != '}')
                return nullptr;
            result->FNumbers.push_back(number);
            pos = p + 1;
        }
        auto& numbers = result->FNumbers;
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        return result;
    }

    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override
    {
        const auto& expected = static_cast<const TCSharpDirectives&>(identifier).FNumbers;
        const auto& given = static_cast<const TCSharpDirectives&>(form).FNumbers;
        if (!given.empty() && (expected.empty() || given.back() > expected.back()))
            return TFormatFault::Differ;
        std::size_t missing = 0;
        for (const unsigned long number : expected)
            if (!std::binary_search(given.begin(), given.end(), number))
                ++missing;
        if (missing > (mayOmitCount ? 1U : 0U))
            return TFormatFault::Differ;
        return TFormatFault::None;
    }
};

} // namespace

const TFormatLanguage& CSharpFormat()
{
    static const TCSharp language;
    return language;
}

} // namespace formats
