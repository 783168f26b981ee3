/*
 * Reduces the arguments gathered from brace-style format strings to one entry per key, then
 * compares two such sets. Finish must have succeeded on both sides before CompareArguments runs,
 * because its single pass relies on sorted, unique keys. The merge function handed to Finish
 * decides whether repeated uses of a key may differ in type.
 */
#include "BraceDirectives.h"

#include <unicode/utf8.h>

#include <algorithm>

namespace formats::brace {

bool MergeAny(unsigned& into, unsigned other)
{
    into |= other;
    return true;
}

bool MergeEqual(unsigned& into, unsigned other)
{
    return into == other;
}

bool TBraceDirectives::Finish(TMergeTypes merge)
{
    std::sort(FArguments.begin(), FArguments.end(),
              [](const TBraceArgument& a, const TBraceArgument& b) { return a.Key < b.Key; });
    // Entries below kept are final: keys a, a, b merge the second a into slot 0, then move b to
    // slot 1. A refused merge returns with the list only partly compacted.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < FArguments.size(); ++i) {
        if (kept > 0 && FArguments[kept - 1].Key == FArguments[i].Key) {
            if (!merge(FArguments[kept - 1].Types, FArguments[i].Types))
                return false;
            continue;
        }
        if (kept != i)
            FArguments[kept] = std::move(FArguments[i]);
        ++kept;
    }
    FArguments.resize(kept);
    return true;
}

TFormatFault CompareArguments(const TBraceDirectives& identifier, const TBraceDirectives& form, bool mayOmitCount,
                              const TBraceRules& rules)
{
    const auto& expected = identifier.Arguments();
    const auto& given = form.Arguments();
    std::size_t i = 0;
    std::size_t j = 0;
    int missing = 0;
    while (i < expected.size() || j < given.size()) {
        // The smaller key is absent from the other side, so only its own index advances. At most
        // one expected argument may be left out.
        if (j == given.size() || (i < expected.size() && expected[i].Key < given[j].Key)) {
            // The form leaves this argument out.
            if (!mayOmitCount || ++missing > 1 || !rules.CountFills(expected[i].Types))
                return TFormatFault::Differ;
            ++i;
        } else if (i == expected.size() || given[j].Key < expected[i].Key) {
            if (!rules.FormMayAdd)
                return TFormatFault::Differ;
            ++j;
        } else {
            if (!rules.Serves(expected[i].Types, given[j].Types))
                return TFormatFault::Differ;
            ++i;
            ++j;
        }
    }
    return TFormatFault::None;
}

std::string NumberKey(std::string_view digits)
{
    // The last digit always stays: "007" gives "7" and "000" gives "0".
    std::size_t start = 0;
    while (start + 1 < digits.size() && digits[start] == '0')
        ++start;
    return std::string(digits.substr(start));
}

std::string NumberKey(unsigned long number)
{
    return std::to_string(number);
}

std::size_t CharLength(std::string_view text, std::size_t pos)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data() + pos);
    const auto left = static_cast<std::int32_t>(std::min<std::size_t>(text.size() - pos, 4));
    std::int32_t length = 0;
    // Reads a byte before checking left, so pos must be inside text.
    U8_FWD_1(bytes, length, left);
    return static_cast<std::size_t>(length);
}

} // namespace formats::brace
