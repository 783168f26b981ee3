#include "DeclaredCharset.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::size_t headerReach = std::size_t(64) << 10;

bool isCharsetChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == ':';
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// The charset parameter of a Content-Type value; empty where it has none.
std::string charsetParameter(std::string_view value)
{
    for (std::size_t k = 0; k < value.size(); ++k) {
        if (!startsWithNoCase(value.substr(k), "charset="))
            continue;
        const std::size_t first = k + 8;
        std::size_t last = first;
        while (last < value.size() && isCharsetChar(value[last]))
            ++last;
        std::string charset(value.substr(first, last - first));
        if (charset.size() == 7 && startsWithNoCase(charset, "CHARSET"))
            return {};
        return charset;
    }
    return {};
}

} // namespace

std::string DeclaredCharset(std::string_view catalogue)
{
    // The header entry's text lies in its msgstr's quoted lines; the field
    // may be split across them, so look at the text as a whole.
    const std::string_view start = catalogue.substr(0, headerReach);
    constexpr std::string_view field = "content-type:";
    for (std::size_t at = 0; at < start.size(); ++at) {
        if (!startsWithNoCase(start.substr(at), field))
            continue;
        std::size_t end = start.find("\\n", at);
        if (end == std::string_view::npos)
            end = start.size();
        return charsetParameter(start.substr(at + field.size(), end - at - field.size()));
    }
    return {};
}
