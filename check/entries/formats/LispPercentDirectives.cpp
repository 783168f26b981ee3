#include "LispPercentDirectives.h"

#include <algorithm>
#include <limits>

namespace formats::lisp {

namespace {

constexpr std::uint32_t maxNumber = std::numeric_limits<std::uint32_t>::max();

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads digits at `i`, saturating.
std::uint32_t readNumber(std::string_view text, std::size_t& i)
{
    std::uint64_t value = 0;
    while (i < text.size() && isDigit(text[i])) {
        value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(text[i] - '0'), maxNumber);
        ++i;
    }
    return static_cast<std::uint32_t>(value);
}

using TArgument = TPercentDirectives::TArgument;

// A width or a precision at p: digits, or with the syntax's StarWidth a '*'
// taking an integer; true for the '*'.
bool readCount(const TPercentSyntax& syntax, std::string_view text, std::size_t& p)
{
    if (syntax.StarWidth && p < text.size() && text[p] == '*') {
        ++p;
        return true;
    }
    while (p < text.size() && isDigit(text[p]))
        ++p;
    return false;
}

// Sorts the arguments by number and keeps one of each; false when one
// argument is taken as two kinds.
bool settle(std::vector<TArgument>& arguments)
{
    std::stable_sort(arguments.begin(), arguments.end(),
                     [](const TArgument& a, const TArgument& b) { return a.Number < b.Number; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (kept > 0 && arguments[kept - 1].Number == arguments[i].Number) {
            if (arguments[kept - 1].Kind != arguments[i].Kind)
                return false;
            continue;
        }
        arguments[kept++] = arguments[i];
    }
    arguments.resize(kept);
    return true;
}

} // namespace

std::unique_ptr<TDirectives> ParsePercent(const TPercentSyntax& syntax, std::string_view text)
{
    auto directives = std::make_unique<TPercentDirectives>();
    auto& arguments = directives->FArguments;
    std::uint32_t next = 1;
    const auto take = [&](char kind) {
        arguments.push_back({next, kind});
        if (next < maxNumber)
            ++next;
    };
    for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i)) {
        std::size_t p = i + 1;
        // "N$": digits not starting with 0, then '$'.
        if (p < text.size() && text[p] >= '1' && text[p] <= '9') {
            std::size_t q = p;
            const std::uint32_t number = readNumber(text, q);
            if (q < text.size() && text[q] == '$') {
                next = number;
                p = q + 1;
            }
        }
        while (p < text.size() && syntax.Flags.find(text[p]) != std::string_view::npos)
            ++p;
        if (readCount(syntax, text, p))
            take('i');
        if (p < text.size() && text[p] == '.') {
            ++p;
            if (readCount(syntax, text, p))
                take('i');
        }
        if (p == text.size())
            return nullptr;
        const char conversion = text[p++];
        i = p;
        if (conversion == '%')
            continue;
        const char kind = syntax.Kind(conversion);
        if (kind == 0)
            return nullptr;
        take(kind);
    }
    if (!settle(arguments))
        return nullptr;
    return directives;
}

TFormatFault ComparePercent(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount)
{
    const auto& expected = static_cast<const TPercentDirectives&>(identifier).FArguments;
    const auto& given = static_cast<const TPercentDirectives&>(form).FArguments;
    if (expected == given)
        return TFormatFault::None;
    if (!mayOmitCount || given.size() + 1 != expected.size())
        return TFormatFault::Differ;
    // The one left out is the first where they part.
    std::size_t i = 0;
    while (i < given.size() && given[i] == expected[i])
        ++i;
    const char kind = expected[i].Kind;
    if (kind != 'i' && kind != 's' && kind != 'S')
        return TFormatFault::Differ;
    return std::equal(given.begin() + static_cast<std::ptrdiff_t>(i), given.end(),
                      expected.begin() + static_cast<std::ptrdiff_t>(i) + 1)
        ? TFormatFault::None
        : TFormatFault::Differ;
}

} // namespace formats::lisp
