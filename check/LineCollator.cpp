#include "LineCollator.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uloc.h>
#include <unicode/uset.h>

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

std::string stripLocale(std::string_view name)
{
    const auto cut = name.find_first_of(".@");
    if (cut != std::string_view::npos)
        name = name.substr(0, cut);
    return std::string(name);
}

bool isRootName(std::string_view name)
{
    return name.empty() || name == "C" || name == "POSIX" || name == "root";
}

// True for a locale of the POSIX variant, such as en_US_POSIX.
bool hasPosixVariant(const char* name)
{
    if (!name)
        return false;
    char variant[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getVariant(name, variant, sizeof variant - 1, &status);
    if (U_FAILURE(status))
        return false;
    // A variant may be several subtags: en_US_POSIX_X.
    for (const char* subtag = variant; *subtag;) {
        const std::size_t length = std::strcspn(subtag, "_-");
        if (length == 5 && strncasecmp(subtag, "POSIX", 5) == 0)
            return true;
        subtag += length;
        if (*subtag)
            ++subtag;
    }
    return false;
}

bool hasPosixVariant(const std::string& name)
{
    return hasPosixVariant(name.c_str());
}

// Raises ICU's failure as this program's error: out of memory as
// std::bad_alloc, anything else with what was being done.
void failOn(UErrorCode status, const char* what)
{
    if (U_SUCCESS(status))
        return;
    if (status == U_MEMORY_ALLOCATION_ERROR)
        throw std::bad_alloc();
    throw std::runtime_error(std::string(what) + ": " + u_errorName(status));
}

char32_t decodeAt(const unsigned char* p, std::size_t left, std::size_t& length)
{
    // Returns the code point of the valid UTF-8 sequence at p, or
    // U+DC00 + byte (length 1) when p does not start one.
    const unsigned char b0 = p[0];
    length = 1;
    if (b0 < 0x80)
        return b0;
    auto cont = [&](std::size_t i) { return i < left && (p[i] & 0xC0) == 0x80; };
    if (b0 >= 0xC2 && b0 <= 0xDF && cont(1)) {
        length = 2;
        return (char32_t(b0 & 0x1F) << 6) | (p[1] & 0x3F);
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && cont(1) && cont(2)) {
        const char32_t cp = (char32_t(b0 & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
            length = 3;
            return cp;
        }
    } else if (b0 >= 0xF0 && b0 <= 0xF4 && cont(1) && cont(2) && cont(3)) {
        const char32_t cp = (char32_t(b0 & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6)
            | (p[3] & 0x3F);
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            length = 4;
            return cp;
        }
    }
    return 0xDC00 + b0;
}

std::u16string& scratch(int which)
{
    thread_local std::u16string buffers[2];
    return buffers[which];
}

// The running hashes of the primary and of the secondary weights advance by
// h = h * weightFactor + weight, one weight at a time, in the order of the
// collation elements. Weights are taken from the 32-bit form that ICU's
// element iterator returns (a long primary or secondary continues in a
// second element): the upper 16 bits carry primary weight, the next 8 bits
// secondary weight, and zero weights are skipped. Two lines that are equal
// at secondary strength (alternate non-ignorable) have the same sequence of
// non-zero primaries and the same sequence of non-zero secondaries, so they
// get the same hashes.
constexpr std::uint64_t weightFactor = 0x9e3779b97f4a7c15ull;

inline std::uint32_t primaryOf(std::int32_t element)
{
    return static_cast<std::uint32_t>(element) >> 16;
}
inline std::uint32_t secondaryOf(std::int32_t element)
{
    return (static_cast<std::uint32_t>(element) >> 8) & 0xFF;
}

std::uint64_t mix(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

std::uint64_t finishHash(std::uint64_t primaries, std::uint64_t secondaries)
{
    return mix(primaries ^ mix(secondaries + 0x632be59bd9b4e019ull));
}

std::uint64_t hashBytes(std::string_view bytes)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return mix(h);
}

class TElements
{
public:
    explicit TElements(const UCollator* collator)
    {
        UErrorCode status = U_ZERO_ERROR;
        FElements = ucol_openElements(collator, nullptr, 0, &status);
        if (U_FAILURE(status))
            throw std::runtime_error(std::string("Cannot iterate collation elements: ") + u_errorName(status));
    }
    ~TElements() { ucol_closeElements(FElements); }
    TElements(const TElements&) = delete;
    TElements& operator=(const TElements&) = delete;
    UCollationElements* Get() const { return FElements; }

private:
    UCollationElements* FElements;
};

} // namespace

TLineCollator::TLineCollator(UCollator* collator, std::string locale, TPreparation preparation)
    : FCollator(collator), FLocale(std::move(locale))
{
    try {
        if (preparation == prFailForTesting)
            throw std::runtime_error("The collator's shortcuts were not to be prepared");
        PrepareShortcuts();
    } catch (...) {
        // The shortcuts only save time: without them every line goes
        // through ICU's sort keys and comparison.
        FHashMode = hmSortKey;
        FAsciiSame = false;
    }
}

// Decides how lines are hashed and whether lines may skip ICU. Every
// shortcut is derived from the collation itself, never assumed:
// - Hashing collation elements needs the settings under which equality is
//   a matter of the elements' weights alone: alternate non-ignorable, no
//   case level, no numeric ordering. Otherwise sort keys are hashed.
// - A line's elements are those of its characters one by one when no two
//   of its characters form a contraction (or a prefix rule) and none
//   combines with the character before it. So the table holds ASCII, unless
//   a contraction is made of ASCII characters alone (as "ch" in Czech or
//   "aa" in Danish: then every line goes through ICU), and the characters
//   of two UTF-8 bytes that have combining class 0 and belong to no
//   contraction whose characters could all be in the table. A line with
//   any other character goes through ICU.
// - Two lines of printable ASCII are compared by the classes of their
//   characters when each such character has exactly one element with a
//   primary weight: such lines are equal exactly when their elements are
//   equal position by position. Characters whose letter case makes no
//   difference share a class ('a' and 'A' in most collations, but not 'i'
//   and 'I' in Turkish).
void TLineCollator::PrepareShortcuts()
{
    UErrorCode status = U_ZERO_ERROR;
    auto attribute = [&](UColAttribute which) { return ucol_getAttribute(FCollator, which, &status); };
    const bool weightsDecide = attribute(UCOL_ALTERNATE_HANDLING) == UCOL_NON_IGNORABLE
        && attribute(UCOL_CASE_LEVEL) == UCOL_OFF && attribute(UCOL_NUMERIC_COLLATION) == UCOL_OFF
        && attribute(UCOL_STRENGTH) == UCOL_SECONDARY;
    if (U_FAILURE(status) || !weightsDecide)
        return;
    FHashMode = hmElements;

    std::vector<unsigned char> inTable(tableEnd, 1);
    for (char32_t c = 0x80; c < tableEnd; ++c)
        inTable[c] = u_getCombiningClass(static_cast<UChar32>(c)) == 0;
    // The root collation's only contractions of such characters are those of
    // L and l with a middle dot (the tests hold this against the ICU in use).
    inTable[0xB7] = 0;
    inTable[0x387] = 0;
    // A tailoring may add contractions; they are among its tailored strings.
    {
        USet* tailored = ucol_getTailoredSet(FCollator, &status);
        const int32_t items = U_SUCCESS(status) ? uset_getItemCount(tailored) : 0;
        for (int32_t i = 0; i < items; ++i) {
            UChar32 start = 0;
            UChar32 end = 0;
            UChar text[256];
            UErrorCode itemStatus = U_ZERO_ERROR;
            const int32_t length = uset_getItem(tailored, i, &start, &end, text, 256, &itemStatus);
            if (U_FAILURE(itemStatus)) {
                status = itemStatus; // not known: take no shortcut
                break;
            }
            if (length == 0)
                continue; // a range of single characters is no contraction
            bool ascii = true;
            bool tableOnly = true;
            for (int32_t k = 0; k < length; ++k) {
                ascii = ascii && text[k] < 0x80;
                tableOnly = tableOnly && text[k] < tableEnd;
            }
            if (ascii) {
                status = U_UNSUPPORTED_ERROR; // a contraction of ASCII alone: no table
                break;
            }
            if (tableOnly)
                for (int32_t k = 0; k < length; ++k)
                    if (text[k] >= 0x80)
                        inTable[text[k]] = 0;
        }
        if (tailored)
            uset_close(tailored);
    }
    if (U_FAILURE(status))
        return;

    TElements elements(FCollator);
    std::vector<TCharWeights> weights(tableEnd);
    std::array<std::uint32_t, 128> single{}; // the one element of a printable character, else 0
    for (char32_t c = 0; c < tableEnd; ++c) {
        if (!inTable[c])
            continue;
        const UChar ch = static_cast<UChar>(c);
        ucol_setText(elements.Get(), &ch, 1, &status);
        TCharWeights& w = weights[c];
        int count = 0;
        std::int32_t first = 0;
        for (;;) {
            const std::int32_t element = ucol_next(elements.Get(), &status);
            if (U_FAILURE(status))
                return;
            if (element == UCOL_NULLORDER)
                break;
            if (const auto p = primaryOf(element)) {
                w.PrimaryAdd = w.PrimaryAdd * weightFactor + p;
                w.PrimaryFactor *= weightFactor;
            }
            if (const auto sec = secondaryOf(element)) {
                w.SecondaryAdd = w.SecondaryAdd * weightFactor + sec;
                w.SecondaryFactor *= weightFactor;
            }
            if (count++ == 0)
                first = element;
        }
        if (c >= 0x20 && c <= 0x7E && count == 1 && primaryOf(first) != 0)
            single[c] = static_cast<std::uint32_t>(first) & 0xFFFFFF00u;
    }
    std::vector<TQuadWeights> quads(128);
    for (unsigned c = 0; c < 128; ++c) {
        const TCharWeights& w = weights[c];
        FAsciiUniform[c] = w.PrimaryFactor == weightFactor && w.SecondaryFactor == weightFactor;
        std::uint64_t power = 1;
        for (int k = 0; k < 4; ++k, power *= weightFactor) {
            quads[c].Primary[k] = w.PrimaryAdd * power;
            quads[c].Secondary[k] = w.SecondaryAdd * power;
        }
    }
    FCharWeights = std::move(weights);
    FCharInTable = std::move(inTable);
    FAsciiQuads = std::move(quads);
    FHashMode = hmElementsTable;

    for (unsigned c = 0x20; c <= 0x7E; ++c) {
        if (!single[c])
            continue;
        unsigned representative = c;
        for (unsigned d = 0x20; d < c; ++d)
            if (single[d] == single[c]) {
                representative = d;
                break;
            }
        FAsciiClass[c] = static_cast<unsigned char>(representative);
        FAsciiSame = true;
    }
}

TLineCollator::~TLineCollator()
{
    ucol_close(FCollator);
}

std::shared_ptr<const TLineCollator> TLineCollator::Create(std::string_view locale, TPreparation preparation)
{
    std::string name = stripLocale(locale);
    // ICU maps the C locale to en_US_POSIX, whose collation tells letter
    // case apart even at secondary strength: C, POSIX and every locale of
    // the POSIX variant mean the root collation.
    if (isRootName(name) || hasPosixVariant(name))
        name = "root";
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(name.c_str(), &status);
    if (status == U_MEMORY_ALLOCATION_ERROR)
        throw std::bad_alloc();
    if (U_SUCCESS(status) && hasPosixVariant(ucol_getLocaleByType(collator, ULOC_ACTUAL_LOCALE, &status))) {
        ucol_close(collator);
        collator = nullptr;
    }
    if (U_FAILURE(status) || !collator) {
        // A name that ICU cannot make sense of (a long run of letters, say)
        // gets the collation of no locale in particular.
        if (collator)
            ucol_close(collator);
        name = "root";
        status = U_ZERO_ERROR;
        collator = ucol_open(name.c_str(), &status);
        failOn(status, "Cannot create the root collation");
    }
    // Secondary strength: letter case (a tertiary difference) is
    // disregarded, accents are not. Alternate non-ignorable: blanks and
    // punctuation count, also in collations (such as Thai) that would
    // otherwise pass over them. Normalisation off: the lines compare as
    // their characters stand. Each setting is checked, since a collator
    // left with any of ICU's defaults would give a different report.
    for (const auto& [attribute, value] :
         {std::pair(UCOL_STRENGTH, UCOL_SECONDARY), std::pair(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE),
          std::pair(UCOL_NORMALIZATION_MODE, UCOL_OFF)}) {
        ucol_setAttribute(collator, attribute, value, &status);
        if (U_FAILURE(status)) {
            ucol_close(collator);
            failOn(status, "Cannot set up the collation");
        }
    }
    return std::shared_ptr<const TLineCollator>(new TLineCollator(collator, name, preparation));
}

std::string TLineCollator::LocaleFromEnvironment()
{
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return stripLocale(value);
    }
    return {};
}

std::shared_ptr<const TLineCollator> TLineCollator::UserDefault()
{
    // Not std::call_once: an exception thrown by its function (out of
    // memory) passes through pthread_once, which ends the program. A failed
    // creation leaves nothing behind and is tried again on the next call.
    static std::mutex lock;
    static std::shared_ptr<const TLineCollator> collator;
    const std::lock_guard<std::mutex> guard(lock);
    if (!collator)
        collator = Create(LocaleFromEnvironment());
    return collator;
}

void TLineCollator::DecodeLine(std::string_view line, std::u16string& out)
{
    if (line.size() > MaxLineLength)
        throw std::length_error("A line of more than " + std::to_string(MaxLineLength)
                                + " bytes is too long to compare");
    out.clear();
    out.reserve(line.size());
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    std::size_t left = line.size();
    while (left > 0) {
        if (p[0] < 0x80) {
            out += char16_t(p[0]);
            ++p;
            --left;
            continue;
        }
        std::size_t length = 1;
        const char32_t cp = decodeAt(p, left, length);
        if (cp >= 0x10000) {
            out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += char16_t(cp);
        }
        p += length;
        left -= length;
    }
}

bool TLineCollator::Same(std::string_view a, std::string_view b) const
{
    if (a == b)
        return true;
    if (FAsciiSame) {
        // Both lines of characters with one element each: equal exactly
        // when of equal length and equal class at every position.
        auto allInClasses = [&](std::string_view line) {
            for (unsigned char c : line)
                if (!FAsciiClass[c])
                    return false;
            return true;
        };
        if (a.size() != b.size()) {
            if (allInClasses(a) && allInClasses(b))
                return false;
        } else {
            bool inClasses = true;
            bool differ = false;
            for (std::size_t i = 0; i < a.size(); ++i) {
                const unsigned char ca = FAsciiClass[static_cast<unsigned char>(a[i])];
                const unsigned char cb = FAsciiClass[static_cast<unsigned char>(b[i])];
                if (!ca || !cb) {
                    inClasses = false;
                    break;
                }
                differ = differ || ca != cb;
            }
            if (inClasses)
                return !differ;
        }
    }
    auto& ua = scratch(0);
    auto& ub = scratch(1);
    DecodeLine(a, ua);
    DecodeLine(b, ub);
    return ucol_strcoll(FCollator, ua.data(), static_cast<int32_t>(ua.size()), ub.data(),
                        static_cast<int32_t>(ub.size()))
        == UCOL_EQUAL;
}

void TLineCollator::SortKey(std::string_view line, std::string& key) const
{
    auto& text = scratch(0);
    DecodeLine(line, text);
    if (key.size() < 2 * text.size() + 16)
        key.resize(2 * text.size() + 16);
    for (;;) {
        const int32_t needed = ucol_getSortKey(FCollator, text.data(), static_cast<int32_t>(text.size()),
                                               reinterpret_cast<uint8_t*>(key.data()),
                                               static_cast<int32_t>(key.size()));
        if (needed <= 0)
            throw std::runtime_error("Cannot compute a collation key");
        if (static_cast<std::size_t>(needed) <= key.size()) {
            key.resize(static_cast<std::size_t>(needed));
            return;
        }
        key.resize(static_cast<std::size_t>(needed));
    }
}

std::uint64_t TLineCollator::LineHash(std::string_view line) const
{
    THasher hasher(*this);
    return hasher.Hash(line);
}

TLineCollator::THasher::THasher(const TLineCollator& collator) : FCollator(collator)
{
}

TLineCollator::THasher::~THasher()
{
    if (FElements)
        ucol_closeElements(FElements);
}

std::uint64_t TLineCollator::THasher::Hash(std::string_view line)
{
    if (FCollator.FHashMode == hmSortKey) {
        FCollator.SortKey(line, FKey);
        return hashBytes(FKey);
    }
    std::uint64_t primaries = 0;
    std::uint64_t secondaries = 0;
    if (FCollator.FHashMode == hmElementsTable) {
        const auto* p = reinterpret_cast<const unsigned char*>(line.data());
        const auto* const end = p + line.size();
        const TCharWeights* const table = FCollator.FCharWeights.data();
        const unsigned char* const inTable = FCollator.FCharInTable.data();
        const TQuadWeights* const quads = FCollator.FAsciiQuads.data();
        const unsigned char* const uniform = FCollator.FAsciiUniform.data();
        constexpr std::uint64_t factor4 = weightFactor * weightFactor * weightFactor * weightFactor;
        while (p != end) {
            // Four ASCII characters of one weight each at a time: the same
            // as four single steps, h * F^4 + w0 F^3 + w1 F^2 + w2 F + w3.
            if (end - p >= 4) {
                std::uint32_t word;
                std::memcpy(&word, p, sizeof word);
                if ((word & 0x80808080u) == 0 && (uniform[p[0]] & uniform[p[1]] & uniform[p[2]] & uniform[p[3]])) {
                    const TQuadWeights &q0 = quads[p[0]], &q1 = quads[p[1]], &q2 = quads[p[2]], &q3 = quads[p[3]];
                    primaries = primaries * factor4 + (q0.Primary[3] + q1.Primary[2] + q2.Primary[1] + q3.Primary[0]);
                    secondaries = secondaries * factor4
                        + (q0.Secondary[3] + q1.Secondary[2] + q2.Secondary[1] + q3.Secondary[0]);
                    p += 4;
                    continue;
                }
            }
            unsigned c = *p;
            if (c < 0x80) {
                ++p;
            } else if (c >= 0xC2 && c <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
                c = ((c & 0x1F) << 6) | (p[1] & 0x3F);
                if (!inTable[c])
                    break;
                p += 2;
            } else {
                break;
            }
            const auto& weights = table[c];
            primaries = primaries * weights.PrimaryFactor + weights.PrimaryAdd;
            secondaries = secondaries * weights.SecondaryFactor + weights.SecondaryAdd;
        }
        if (p == end)
            return finishHash(primaries, secondaries);
        primaries = 0;
        secondaries = 0;
    }

    UErrorCode status = U_ZERO_ERROR;
    if (!FElements) {
        FElements = ucol_openElements(FCollator.FCollator, nullptr, 0, &status);
        if (U_FAILURE(status)) {
            FElements = nullptr;
            throw std::runtime_error(std::string("Cannot iterate collation elements: ") + u_errorName(status));
        }
    }
    DecodeLine(line, FText);
    ucol_setText(FElements, FText.data(), static_cast<int32_t>(FText.size()), &status);
    for (;;) {
        const std::int32_t element = ucol_next(FElements, &status);
        if (U_FAILURE(status))
            throw std::runtime_error(std::string("Cannot iterate collation elements: ") + u_errorName(status));
        if (element == UCOL_NULLORDER)
            break;
        if (const auto p = primaryOf(element))
            primaries = primaries * weightFactor + p;
        if (const auto sec = secondaryOf(element))
            secondaries = secondaries * weightFactor + sec;
    }
    return finishHash(primaries, secondaries);
}
