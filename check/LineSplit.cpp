#include "LineSplit.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace LineSplit {

namespace {

// The first byte from p on that is CR, LF or NUL, or end.
const char* findLineEnd(const char* p, const char* const end)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i nul = _mm_setzero_si128();
    while (end - p >= 16) {
        __m128i block;
        std::memcpy(&block, p, sizeof block);
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)),
                                          _mm_cmpeq_epi8(block, nul));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask)
            return p + std::countr_zero(mask);
        p += 16;
    }
#endif
    while (p != end && *p != '\r' && *p != '\n' && *p != '\0')
        ++p;
    return p;
}

// The set bits of a 16-bit mask, without a library call where the target
// has no population count instruction.
inline unsigned bitCount16(unsigned x) noexcept
{
    x = x - ((x >> 1) & 0x5555u);
    x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
    x = (x + (x >> 4)) & 0x0F0Fu;
    return (x + (x >> 8)) & 0x1Fu;
}

} // namespace

// Every LF ends a line, so does every CR that no LF follows, and so do the
// last bytes before the end or a zero byte when no line end stands last.
TPieceCount Count(std::string_view bytes)
{
    const char* const start = bytes.data();
    const char* const limit = start + bytes.size();
    const char* p = start;
    const char* end = limit; // until a zero byte is found
    TPieceCount count;
    std::size_t lines = 0;
    bool crBefore = false; // the byte before p is a CR
#if defined(__SSE2__)
    // LFs are counted bytewise in 16 lanes (each lane counts up to 255
    // blocks before the lanes are added up); only blocks that hold a CR, or
    // follow one, look at the masks.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    __m128i lanes = zero;
    unsigned inLanes = 0;
    auto addLanes = [&] {
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        lines += static_cast<std::size_t>(_mm_cvtsi128_si32(sums))
            + static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
        lanes = zero;
        inLanes = 0;
    };
    // A block with a zero byte in it is left to the bytewise count.
    while (end - p >= 16) {
        __m128i block;
        std::memcpy(&block, p, sizeof block);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(block, zero)) != 0)
            break;
        const __m128i lfHits = _mm_cmpeq_epi8(block, lf);
        lanes = _mm_sub_epi8(lanes, lfHits);
        if (++inLanes == 255)
            addLanes();
        const auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr)));
        if (crs != 0 || crBefore) {
            const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(lfHits));
            const unsigned crBeforeLone = crBefore && !(lfs & 1u) ? 1u : 0u;
            const unsigned lone = crs & ~(lfs >> 1) & 0x7FFFu; // the last CR waits for the next block
            lines += static_cast<std::size_t>(bitCount16(lone)) + crBeforeLone;
            crBefore = (crs >> 15) & 1u;
        }
        p += 16;
    }
    addLanes();
#endif
    if (const void* nul = std::memchr(p, '\0', static_cast<std::size_t>(end - p)))
        end = static_cast<const char*>(nul);
    count.EndsText = end != limit;
    if (end == start)
        return count;
    for (; p != end; ++p) {
        if (crBefore && *p != '\n')
            ++lines;
        crBefore = *p == '\r';
        if (*p == '\n')
            ++lines;
    }
    if (crBefore)
        ++lines;
    else if (end[-1] != '\n')
        ++lines;
    count.Lines = lines;
    return count;
}

// Each line's end is sought from its start.
std::size_t FillPlain(std::string_view bytes, std::string_view* out, std::size_t room)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    std::size_t written = 0;
    while (p != end && *p != '\0') {
        if (written == room)
            return room + 1;
        const char* start = p;
        p = findLineEnd(p, end);
        out[written++] = std::string_view(start, static_cast<std::size_t>(p - start));
        if (p != end && *p == '\r')
            ++p;
        if (p != end && *p == '\n')
            ++p;
    }
    return written;
}

namespace {

// Bit i of each mask stands for byte i of a block of 64.
struct TBlockMasks {
    std::uint64_t Cr;
    std::uint64_t Lf;
    std::uint64_t Nul;
};
constexpr std::size_t blockSize = 64;

TBlockMasks masksOf(const char* block) noexcept
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i nul = _mm_setzero_si128();
    TBlockMasks masks{0, 0, 0};
    for (unsigned k = 0; k < blockSize / 16; ++k) {
        __m128i bytes;
        std::memcpy(&bytes, block + 16 * k, sizeof bytes);
        const unsigned shift = 16 * k;
        auto maskOf = [&](__m128i of) {
            return std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, of)))) << shift;
        };
        masks.Cr |= maskOf(cr);
        masks.Lf |= maskOf(lf);
        masks.Nul |= maskOf(nul);
    }
    return masks;
#else
    TBlockMasks masks{0, 0, 0};
    for (unsigned i = 0; i < blockSize; ++i) {
        const std::uint64_t bit = std::uint64_t(1) << i;
        masks.Cr |= block[i] == '\r' ? bit : 0;
        masks.Lf |= block[i] == '\n' ? bit : 0;
        masks.Nul |= block[i] == '\0' ? bit : 0;
    }
    return masks;
#endif
}

// The masks of the block at bytes[at, ...), a short last block read as if
// zero bytes followed it (they end the text as its end does).
TBlockMasks masksAt(std::string_view bytes, std::size_t at) noexcept
{
    if (bytes.size() - at >= blockSize)
        return masksOf(bytes.data() + at);
    char last[blockSize] = {};
    std::memcpy(last, bytes.data() + at, bytes.size() - at);
    return masksOf(last);
}

} // namespace

// Every CR and every LF but one right after a CR ends a line; the next line
// begins after it, or after the LF that follows a CR. A zero byte (or the
// end) ends the text: the line it cuts short is written unless it is empty.
std::size_t FillBlocks(std::string_view bytes, std::string_view* out, std::size_t room)
{
    const char* const base = bytes.data();
    std::size_t start = 0; // where the line being read begins
    std::size_t written = 0;
    std::uint64_t crBefore = 0; // the last byte of the block before is a CR
    for (std::size_t at = 0; at < bytes.size(); at += blockSize) {
        const TBlockMasks masks = masksAt(bytes, at);
        // The LFs that finish a CR LF, up to the text's end.
        const std::uint64_t below = masks.Nul ? (std::uint64_t(1) << std::countr_zero(masks.Nul)) - 1
                                              : ~std::uint64_t(0);
        const std::uint64_t joined = masks.Lf & ((masks.Cr << 1) | crBefore) & below;
        std::uint64_t ends = (masks.Cr | masks.Lf) & ~joined & below;
        crBefore = masks.Cr >> 63;
        // A line after a CR at the block before begins at a joined LF here.
        if (start == at)
            start += joined & 1;
        for (; ends != 0; ends &= ends - 1) {
            if (written == room)
                return room + 1;
            const auto bit = static_cast<unsigned>(std::countr_zero(ends));
            const std::size_t end = at + bit;
            out[written++] = std::string_view(base + start, end - start);
            start = end + 1 + ((joined >> bit >> 1) & 1);
        }
        if (masks.Nul) {
            const std::size_t textEnd = at + static_cast<std::size_t>(std::countr_zero(masks.Nul));
            if (textEnd == start)
                return written;
            if (written == room)
                return room + 1;
            out[written++] = std::string_view(base + start, textEnd - start);
            return written;
        }
    }
    if (start == bytes.size())
        return written;
    if (written == room)
        return room + 1;
    out[written++] = std::string_view(base + start, bytes.size() - start);
    return written;
}

} // namespace LineSplit
