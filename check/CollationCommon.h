#pragma once

// What the ICU collator and the collation tables share: the form of a
// line's hash and the reading of its bytes, which the ICU collator defines
// and the tables follow to compute the same hash faster, and how ICU's
// failures are raised. Private to those two units.

#include <unicode/utf8.h>
#include <unicode/utypes.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace collationCommon {

// Raises ICU's failure as this program's error: out of memory as
// std::bad_alloc, anything else with what was being done.
inline void FailOn(UErrorCode status, const char* what)
{
    if (U_SUCCESS(status))
        return;
    if (status == U_MEMORY_ALLOCATION_ERROR)
        throw std::bad_alloc();
    throw std::runtime_error(std::string(what) + ": " + u_errorName(status));
}

// The running hashes of the primary and of the secondary weights advance by
// h = h * WeightFactor + weight, one weight at a time, in the order of the
// collation elements. Weights are taken from the 32-bit form that ICU's
// element iterator returns (a long primary or secondary continues in a
// second element): the upper 16 bits carry primary weight, the next 8 bits
// secondary weight, and zero weights are skipped. Two lines that are equal
// at secondary strength (alternate non-ignorable) have the same sequence of
// non-zero primaries and the same sequence of non-zero secondaries, so they
// get the same hashes.
constexpr std::uint64_t WeightFactor = 0x9e3779b97f4a7c15ull;

inline std::uint32_t PrimaryOf(std::int32_t element)
{
    return static_cast<std::uint32_t>(element) >> 16;
}

inline std::uint32_t SecondaryOf(std::int32_t element)
{
    return (static_cast<std::uint32_t>(element) >> 8) & 0xFF;
}

inline std::uint64_t Mix(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

// The hash of a line whose running hashes ended at these values.
inline std::uint64_t FinishHash(std::uint64_t primaries, std::uint64_t secondaries)
{
    return Mix(primaries ^ Mix(secondaries + 0x632be59bd9b4e019ull));
}

// The hash of a sort key.
inline std::uint64_t HashBytes(std::string_view bytes)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return Mix(h);
}

// The code point of the valid UTF-8 sequence at p (left bytes from p on),
// its length in length; U+DC00 plus the byte (length 1) when p does not
// start one. ICU's reading, over at most the four bytes a sequence takes.
inline char32_t DecodeAt(const unsigned char* p, std::size_t left, std::size_t& length)
{
    if (p[0] < 0x80) {
        length = 1;
        return p[0];
    }
    const auto available = static_cast<std::int32_t>(left < 4 ? left : 4);
    std::int32_t next = 0;
    UChar32 c = 0;
    U8_NEXT(p, next, available, c);
    if (c < 0) {
        length = 1;
        return 0xDC00 + p[0];
    }
    length = static_cast<std::size_t>(next);
    return static_cast<char32_t>(c);
}

} // namespace collationCommon
