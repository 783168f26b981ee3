#include "LineCollator.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>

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
        const char32_t cp = (char32_t(b0 & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12)
            | (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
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

} // namespace

TLineCollator::TLineCollator(UCollator* collator, std::string locale)
    : FCollator(collator)
    , FLocale(std::move(locale))
{
}

TLineCollator::~TLineCollator()
{
    ucol_close(FCollator);
}

std::shared_ptr<const TLineCollator> TLineCollator::Create(std::string_view locale)
{
    std::string name = stripLocale(locale);
    // ICU maps the C locale to en_US_POSIX, whose collation tells letter
    // case apart even at secondary strength: C means the root collation.
    if (isRootName(name))
        name = "root";
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(name.c_str(), &status);
    if (U_FAILURE(status))
        throw std::runtime_error("Cannot create the collation for locale \"" + name + "\": " + u_errorName(status));
    ucol_setStrength(collator, UCOL_SECONDARY);
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_OFF, &status);
    if (U_FAILURE(status)) {
        ucol_close(collator);
        throw std::runtime_error(std::string("Cannot set up the collation: ") + u_errorName(status));
    }
    return std::shared_ptr<const TLineCollator>(new TLineCollator(collator, name));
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
    static std::once_flag once;
    static std::shared_ptr<const TLineCollator> collator;
    std::call_once(once, [] { collator = Create(LocaleFromEnvironment()); });
    return collator;
}

void TLineCollator::DecodeLine(std::string_view line, std::u16string& out)
{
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
