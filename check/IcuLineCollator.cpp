#include "IcuLineCollator.h"

#include "CollationCommon.h"
#include "Messages.h"

#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uloc.h>

#include <strings.h>

#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

using namespace collationCommon;

namespace {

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

// The element iterator's failures, out of memory included, are raised as
// the hash's own error.
void failIterating(UErrorCode status)
{
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("Cannot iterate collation elements: ") + u_errorName(status));
}

std::u16string& scratch(int which)
{
    thread_local std::u16string buffers[2];
    return buffers[which];
}

// The collator of the name, or of the root collation where ICU cannot make
// sense of the name; the locale opened in name.
UCollator* openCollator(std::string& name)
{
    // ICU maps the C locale to en_US_POSIX, whose collation tells letter
    // case apart even at secondary strength: C, POSIX and every locale of
    // the POSIX variant mean the root collation.
    if (isRootName(name) || hasPosixVariant(name.c_str()))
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
        FailOn(status, "Cannot create the root collation");
    }
    return collator;
}

} // namespace

TIcuLineCollator::TIcuLineCollator(std::string_view locale) : FLocale(locale.substr(0, locale.find_first_of(".@")))
{
    std::unique_ptr<UCollator, decltype(&ucol_close)> collator(openCollator(FLocale), &ucol_close);
    // Secondary strength: letter case (a tertiary difference) is
    // disregarded, accents are not. Alternate non-ignorable: blanks and
    // punctuation count, also in collations (such as Thai) that would
    // otherwise pass over them. Normalisation off: the lines compare as
    // their characters stand. Each setting is checked, since a collator
    // left with any of ICU's defaults would give a different report.
    UErrorCode status = U_ZERO_ERROR;
    for (const auto& [attribute, value] :
         {std::pair(UCOL_STRENGTH, UCOL_SECONDARY), std::pair(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE),
          std::pair(UCOL_NORMALIZATION_MODE, UCOL_OFF)}) {
        ucol_setAttribute(collator.get(), attribute, value, &status);
        FailOn(status, "Cannot set up the collation");
    }
    // Equality is a matter of the elements' weights alone under these
    // settings, without a case level or a numeric ordering.
    auto attribute = [&](UColAttribute which) { return ucol_getAttribute(collator.get(), which, &status); };
    const bool weightsDecide = attribute(UCOL_ALTERNATE_HANDLING) == UCOL_NON_IGNORABLE
        && attribute(UCOL_CASE_LEVEL) == UCOL_OFF && attribute(UCOL_NUMERIC_COLLATION) == UCOL_OFF
        && attribute(UCOL_STRENGTH) == UCOL_SECONDARY;
    FWeightsDecide = U_SUCCESS(status) && weightsDecide;
    FCollator = collator.release();
}

TIcuLineCollator::~TIcuLineCollator()
{
    ucol_close(FCollator);
}

void TIcuLineCollator::PrepareElements() const noexcept
{
    UErrorCode status = U_ZERO_ERROR;
    if (UCollationElements* elements = ucol_openElements(FCollator, nullptr, 0, &status))
        ucol_closeElements(elements);
}

void TIcuLineCollator::DecodeLine(std::string_view line, std::u16string& out)
{
    if (line.size() > MaxLineLength)
        throw std::length_error(FormatUIText(L"A line of more than %d bytes is too long to compare",
                                             {static_cast<std::int64_t>(MaxLineLength)}));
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
        const char32_t cp = DecodeAt(p, left, length);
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

bool TIcuLineCollator::Same(std::string_view a, std::string_view b) const
{
    auto& ua = scratch(0);
    auto& ub = scratch(1);
    DecodeLine(a, ua);
    DecodeLine(b, ub);
    return ucol_strcoll(FCollator, ua.data(), static_cast<int32_t>(ua.size()), ub.data(),
                        static_cast<int32_t>(ub.size()))
        == UCOL_EQUAL;
}

void TIcuLineCollator::SortKey(std::string_view line, std::string& key) const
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

TIcuLineCollator::THasher::THasher(const TIcuLineCollator& collator) : FCollator(collator)
{
}

TIcuLineCollator::THasher::~THasher()
{
    if (FElements)
        ucol_closeElements(FElements);
}

std::uint64_t TIcuLineCollator::THasher::Hash(std::string_view line)
{
    if (!FCollator.FWeightsDecide) {
        FCollator.SortKey(line, FKey);
        return HashBytes(FKey);
    }
    UErrorCode status = U_ZERO_ERROR;
    if (!FElements) {
        FElements = ucol_openElements(FCollator.FCollator, nullptr, 0, &status);
        if (U_FAILURE(status)) {
            FElements = nullptr;
            failIterating(status);
        }
    }
    DecodeLine(line, FText);
    ucol_setText(FElements, FText.data(), static_cast<int32_t>(FText.size()), &status);
    std::uint64_t primaries = 0;
    std::uint64_t secondaries = 0;
    for (;;) {
        const std::int32_t element = ucol_next(FElements, &status);
        failIterating(status);
        if (element == UCOL_NULLORDER)
            break;
        if (const auto p = PrimaryOf(element))
            primaries = primaries * WeightFactor + p;
        if (const auto sec = SecondaryOf(element))
            secondaries = secondaries * WeightFactor + sec;
    }
    return FinishHash(primaries, secondaries);
}
