#pragma once

// The byte scans of the PO reader, two ways with one interface: TPoPlainScan
// looks at a byte at a time, TPoSse2Scan at blocks of 16 (64 for the line
// feeds' offsets) through SSE2's byte compares and their bit masks. TPoFastScan is
// the one the reader uses; the tests and the catalogue fuzzer hold it equal
// to the plain one.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Whether a byte may end a string's piece or stand out in it: a quote, a
// backslash, a zero byte (which ends the decoded text) or the context
// separator.
inline bool PoStopsString(char c) noexcept
{
    return c == '"' || c == '\\' || c == '\0' || c == '\x04';
}

struct TPoPlainScan {
    // The number of bytes of text that are b.
    static std::size_t CountByte(std::string_view text, char b) noexcept
    {
        std::size_t count = 0;
        for (const char c : text)
            count += c == b;
        return count;
    }

    // Calls take(at) with the offset of each line feed of text in turn, until
    // take returns false.
    template <typename TTake>
    static void EachFeed(std::string_view text, TTake&& take)
    {
        for (std::size_t at = 0; at < text.size(); ++at)
            if (text[at] == '\n' && !take(at))
                return;
    }

    // The position of the first byte of text from pos on that PoStopsString,
    // or its size; high is set when a byte of 0x80 or above stands before it
    // (and left as it was otherwise).
    static std::size_t FindStringStop(std::string_view text, std::size_t pos, bool& high) noexcept
    {
        for (; pos < text.size() && !PoStopsString(text[pos]); ++pos)
            high = high || static_cast<unsigned char>(text[pos]) >= 0x80;
        return pos;
    }
};

#if defined(__SSE2__)
struct TPoSse2Scan {
    static std::size_t CountByte(std::string_view text, char b) noexcept
    {
        const char* p = text.data();
        const char* const end = p + text.size();
        const __m128i wanted = _mm_set1_epi8(b);
        const __m128i zero = _mm_setzero_si128();
        std::size_t count = 0;
        // Each byte lane counts the hits of up to 255 blocks; the lanes are
        // then added up.
        while (end - p >= 16) {
            __m128i lanes = zero;
            for (int blocks = 0; blocks < 255 && end - p >= 16; ++blocks, p += 16)
                lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(Load(p), wanted));
            const __m128i sums = _mm_sad_epu8(lanes, zero);
            count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums))
                + static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
        }
        return count + TPoPlainScan::CountByte({p, static_cast<std::size_t>(end - p)}, b);
    }

    template <typename TTake>
    static void EachFeed(std::string_view text, TTake&& take)
    {
        const __m128i lf = _mm_set1_epi8('\n');
        std::size_t block = 0;
        for (; block + 64 <= text.size(); block += 64) {
            const char* p = text.data() + block;
            std::uint64_t feeds = Mask(_mm_cmpeq_epi8(Load(p), lf)) | Mask(_mm_cmpeq_epi8(Load(p + 16), lf)) << 16
                | Mask(_mm_cmpeq_epi8(Load(p + 32), lf)) << 32 | Mask(_mm_cmpeq_epi8(Load(p + 48), lf)) << 48;
            for (; feeds; feeds &= feeds - 1)
                if (!take(block + static_cast<std::size_t>(std::countr_zero(feeds))))
                    return;
        }
        TPoPlainScan::EachFeed(text.substr(block), [&](std::size_t at) { return take(block + at); });
    }

    static std::size_t FindStringStop(std::string_view text, std::size_t pos, bool& high) noexcept
    {
        const char* const data = text.data();
        while (pos + 16 <= text.size()) {
            const __m128i block = Load(data + pos);
            if (const auto stop = Found(block, 0, high))
                return pos + static_cast<std::size_t>(std::countr_zero(stop));
            pos += 16;
        }
        if (pos == text.size() || text.size() < 16)
            return TPoPlainScan::FindStringStop(text, pos, high);
        // The rest in the last 16 bytes of the text, those before pos left
        // out of the masks.
        const std::size_t last = text.size() - 16;
        const auto stop = Found(Load(data + last), pos - last, high);
        return stop ? pos + static_cast<std::size_t>(std::countr_zero(stop)) : text.size();
    }

private:
    static __m128i Load(const char* p) noexcept
    {
        __m128i block;
        std::memcpy(&block, p, sizeof block);
        return block;
    }
    static std::uint64_t Mask(__m128i hits) noexcept
    {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits)));
    }
    // The stopping bytes of a block, its first skip bytes left out, as a
    // mask from its byte skip on; high is set by a high byte before the
    // first of them.
    static unsigned Found(__m128i block, std::size_t skip, bool& high) noexcept
    {
        const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')),
                                                        _mm_cmpeq_epi8(block, _mm_set1_epi8('\\'))),
                                           _mm_or_si128(_mm_cmpeq_epi8(block, _mm_setzero_si128()),
                                                        _mm_cmpeq_epi8(block, _mm_set1_epi8('\x04'))));
        const unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(stops)) >> skip;
        const unsigned highs = static_cast<unsigned>(_mm_movemask_epi8(block)) >> skip;
        // The bits below the first stop (all of them when there is none).
        const unsigned before = stop ? (stop & (0u - stop)) - 1 : ~0u;
        high = high || (highs & before) != 0;
        return stop;
    }
};
using TPoFastScan = TPoSse2Scan;
#else
using TPoFastScan = TPoPlainScan;
#endif
