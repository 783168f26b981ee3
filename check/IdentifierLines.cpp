#include "IdentifierLines.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::string_view headerLine = "msgid \"\"";
constexpr std::string_view keyword = "msgid \"";
// The keyword without its double quote, which stands before a quote.
constexpr std::string_view beforeQuote = keyword.substr(0, keyword.size() - 1);

} // namespace

// Most such lines begin with the keyword; elsewhere it is found by its
// double quote.
bool IdentifierLines::IsPlain(std::string_view line) noexcept
{
    if (line.starts_with(keyword))
        return line != headerLine;
    const char* const end = line.data() + line.size();
    for (const char* p = line.data() + std::min(line.size(), beforeQuote.size()); p != end;) {
        const void* found = std::memchr(p, '"', static_cast<std::size_t>(end - p));
        if (!found)
            return false;
        const char* const quote = static_cast<const char*>(found);
        if (std::memcmp(quote - beforeQuote.size(), beforeQuote.data(), beforeQuote.size()) == 0)
            return true;
        p = quote + 1;
    }
    return false;
}

// A line of fewer than 16 bytes is read byte by byte; of a longer one, the
// last 16 bytes are read as the last block, their quotes in the block
// before left out.
bool IdentifierLines::IsBlocks(std::string_view line) noexcept
{
    if (line.starts_with(keyword))
        return line != headerLine;
    const char* const data = line.data();
    const std::size_t size = line.size();
    constexpr std::size_t before = beforeQuote.size();
    auto follows = [&](std::size_t q) { return std::memcmp(data + q - before, beforeQuote.data(), before) == 0; };
#if defined(__SSE2__)
    if (size >= 16) {
        const __m128i quote = _mm_set1_epi8('"');
        auto quotesAt = [&](std::size_t at) {
            __m128i block;
            std::memcpy(&block, data + at, sizeof block);
            return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, quote)));
        };
        // No room for the keyword before the first bytes' quotes.
        unsigned quotes = quotesAt(0) & ~((1u << before) - 1);
        for (std::size_t at = 0;;) {
            for (; quotes != 0; quotes &= quotes - 1)
                if (follows(at + static_cast<std::size_t>(std::countr_zero(quotes))))
                    return true;
            if (at + 16 == size)
                return false;
            const std::size_t next = std::min(at + 16, size - 16);
            quotes = quotesAt(next) & ~((1u << (at + 16 - next)) - 1);
            at = next;
        }
    }
#endif
    for (std::size_t q = before; q < size; ++q)
        if (data[q] == '"' && follows(q))
            return true;
    return false;
}
