#pragma once

#include <unicode/utypes.h>

#include <cstdint>

// What polyvet-collation-facts writes and the line collator reads back: how
// a tailoring is known by its rules, and the marks that stand in a string's
// element count where the table cannot take the string whole.
namespace collationFacts {

// In place of an element count: a prefix rule.
constexpr std::uint32_t PrefixRule = 0xFFFFFFFEu;
// In place of an element count: any other string the table does not take
// whole.
constexpr std::uint32_t NotWhole = 0xFFFFFFFFu;

// A hash of a collation's tailoring rules (FNV-1a over their UTF-16 units).
inline std::uint64_t RulesHash(const UChar* rules, int32_t length)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (int32_t i = 0; i < length; ++i) {
        h ^= rules[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

} // namespace collationFacts
