#include "Kivi18n.h"

#include <atomic>
#include <clocale>
#include <filesystem>
#include <system_error>

#include <libintl.h>

#ifndef POLYVET_LOCALEDIR
#define POLYVET_LOCALEDIR "/usr/local/share/locale"
#endif
#ifndef POLYVET_LOCALEDIR_FROM_BINDIR
#define POLYVET_LOCALEDIR_FROM_BINDIR "../share/locale"
#endif

namespace {

// Set once by KivSetupTranslation, before other threads run; read by every
// lookup.
std::atomic<bool> translating{false};

bool isCLocale(std::string_view name)
{
    return name == "C" || name == "POSIX" || name.starts_with("C.") || name.starts_with("C@");
}

// The value of one field of a catalogue's header ("Language: de\n...").
std::string headerField(std::string_view header, std::string_view field)
{
    std::size_t start = 0;
    while (start < header.size()) {
        std::size_t end = header.find('\n', start);
        if (end == std::string_view::npos)
            end = header.size();
        std::string_view line = header.substr(start, end - start);
        if (line.starts_with(field) && line.substr(field.size()).starts_with(':')) {
            line.remove_prefix(field.size() + 1);
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
                line.remove_prefix(1);
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
                line.remove_suffix(1);
            return std::string(line);
        }
        start = end + 1;
    }
    return {};
}

// "de_DE.UTF-8@euro" -> "de_DE".
std::string languageOfLocale(std::string_view name)
{
    return std::string(name.substr(0, name.find_first_of(".@")));
}

// A lookup key for gettext: the text in UTF-8, or nothing for a text that
// cannot be one (empty: gettext would give the catalogue's header; a zero
// character: the key would end there).
bool lookupKey(std::wstring_view text, std::string& key)
{
    if (text.empty() || text.find(L'\0') != std::wstring_view::npos)
        return false;
    key = WideToSystemText(text);
    return true;
}

void appendUtf8(std::string& out, char32_t cp)
{
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void appendWide(std::wstring& out, char32_t cp)
{
    if constexpr (sizeof(wchar_t) == 2) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (cp >> 10));
            out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
            return;
        }
    }
    out += static_cast<wchar_t>(cp);
}

} // namespace

std::string KivLocaleDir()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const auto beside = (program.parent_path() / POLYVET_LOCALEDIR_FROM_BINDIR).lexically_normal();
        if (std::filesystem::is_directory(beside, error))
            return beside.string();
    }
    return POLYVET_LOCALEDIR;
}

std::string KivSetupTranslation(const std::string& localeDir, TKivLocaleSetting locale)
{
    translating = false;
    // A variable naming a locale that does not exist (LC_COLLATE may name
    // one that only ICU knows) makes the whole setting fail and leaves the C
    // locale; the messages' category alone may still be had.
    if (locale == TKivLocaleSetting::FromEnvironment && !std::setlocale(LC_ALL, ""))
        std::setlocale(LC_MESSAGES, "");
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    if (locale == TKivLocaleSetting::AlreadySet && messages && isCLocale(messages)) {
        std::setlocale(LC_MESSAGES, "");
        messages = std::setlocale(LC_MESSAGES, nullptr);
    }
    if (!messages || isCLocale(messages))
        return {};
    const std::string messagesLocale = messages;
    if (!bindtextdomain(KivTextDomain, localeDir.c_str()) || !bind_textdomain_codeset(KivTextDomain, "UTF-8"))
        return {};
    // The empty identifier gives the header of the catalogue gettext chose,
    // or itself when there is none.
    const char* header = dgettext(KivTextDomain, "");
    if (!header || !*header)
        return {};
    std::string language = headerField(header, "Language");
    if (language.empty())
        language = languageOfLocale(messagesLocale);
    translating = true;
    return language;
}

std::wstring TranslateUIText(std::wstring_view text)
{
    std::string key;
    if (!translating || !lookupKey(text, key))
        return std::wstring(text);
    const char* found = dgettext(KivTextDomain, key.c_str());
    if (!found || found == key.c_str())
        return std::wstring(text);
    return SystemTextToWide(found);
}

std::wstring TranslateUIPlural(std::wstring_view singular, std::wstring_view plural, std::uint64_t count)
{
    const std::wstring_view english = count == 1 ? singular : plural;
    std::string singularKey;
    std::string pluralKey;
    if (!translating || !lookupKey(singular, singularKey) || !lookupKey(plural, pluralKey))
        return std::wstring(english);
    // gettext's plural rules take an unsigned long; the count keeps its last
    // digits where it is wider, as the rules look at those.
    const auto n = static_cast<unsigned long>(count <= 0xFFFFFFFFu ? count : 1000000 + count % 1000000);
    const char* found = dngettext(KivTextDomain, singularKey.c_str(), pluralKey.c_str(), n);
    if (!found || found == singularKey.c_str() || found == pluralKey.c_str())
        return std::wstring(english);
    return SystemTextToWide(found);
}

std::string OutOfMemoryMessage() noexcept
{
    try {
        return WideToSystemText(TranslateUIText(L"out of memory"));
    } catch (...) {
        return std::string("out of memory"); // short enough to need no allocation
    }
}

std::string WideToSystemText(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto cp = static_cast<char32_t>(text[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            // UTF-16: join a surrogate pair into one code point.
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
                auto low = static_cast<char32_t>(text[i + 1]);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
        }
        appendUtf8(out, cp);
    }
    return out;
}

std::wstring SystemTextToWide(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t cp = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            length = 1;
            cp = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
            least = 0x10000;
        }
        bool wellFormed = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; wellFormed && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                wellFormed = false;
            else
                cp = (cp << 6) | (next & 0x3F);
        }
        if (wellFormed && (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            wellFormed = false;
        if (!wellFormed) {
            out += static_cast<wchar_t>(0xFFFD);
            ++i;
            continue;
        }
        appendWide(out, cp);
        i += length;
    }
    return out;
}
