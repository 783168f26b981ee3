// kde-kuit-format: kde-format's directives in KUIT markup. Besides the
// directives, the text must be well-formed XML content as if inside one
// element: balanced tags, quoted attributes each once, comments, CDATA and
// processing instructions closed, character references to characters XML
// allows. A '&' that starts no character reference is text, as is any
// entity name: KUIT brings its own entities.
#include "FormatUnits.h"
#include "MiscDirectives.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace formats {

namespace {

// As deep as elements nest inside the text (msgfmt's XML reader takes no
// more).
constexpr std::size_t maxDepth = 256;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isXmlChar(std::uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

bool isNameStart(std::uint32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || (c >= 0xC0 && c <= 0xD6)
        || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
        || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
        || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
        || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(std::uint32_t c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7 || (c >= 0x300 && c <= 0x36F)
        || (c >= 0x203F && c <= 0x2040);
}

// Reads the markup of one text; each reader moves FAt past what it read
// and answers false at the first fault.
class TMarkupReader
{
public:
    explicit TMarkupReader(std::string_view text) : FText(text) {}

    bool Read()
    {
        while (FAt < FText.size()) {
            // Most of a text is plain ASCII that needs no more than a look.
            FAt = skipPlain(FAt);
            if (FAt >= FText.size())
                break;
            const char c = FText[FAt];
            if (c == '<') {
                if (!markup())
                    return false;
            } else if (c == '&') {
                if (!reference())
                    return false;
            } else if (c == ']' && FText.substr(FAt, 3) == "]]>") {
                return false;
            } else if (!character()) {
                return false;
            }
        }
        return FOpen.empty();
    }

private:
    std::size_t skipPlain(std::size_t at) const
    {
        const char* data = FText.data();
        const std::size_t size = FText.size();
        while (at < size) {
            const char c = data[at];
            if (c < 0x20 || c >= 0x7F || c == '<' || c == '&' || c == ']')
                break;
            ++at;
        }
        return at;
    }

    // The code point at FAt, in `c`, FAt past it; false where no
    // well-formed UTF-8 sequence starts.
    bool decode(std::uint32_t& c)
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(FText.data() + FAt);
        const auto left = static_cast<std::int32_t>(std::min<std::size_t>(FText.size() - FAt, 4));
        std::int32_t length = 0;
        UChar32 code = 0;
        U8_NEXT(bytes, length, left, code);
        if (code < 0)
            return false;
        c = static_cast<std::uint32_t>(code);
        FAt += static_cast<std::size_t>(length);
        return true;
    }

    bool character()
    {
        std::uint32_t c = 0;
        return decode(c) && isXmlChar(c);
    }

    // The characters up to `end` (exclusive), each one that XML allows.
    bool characters(std::size_t end)
    {
        while (FAt < end)
            if (!character())
                return false;
        return true;
    }

    bool name(std::string_view& read)
    {
        const std::size_t start = FAt;
        std::uint32_t c = 0;
        if (FAt >= FText.size() || !decode(c) || !isNameStart(c))
            return false;
        while (FAt < FText.size()) {
            const std::size_t at = FAt;
            if (!decode(c) || !isNameChar(c)) {
                FAt = at;
                break;
            }
        }
        read = FText.substr(start, FAt - start);
        return true;
    }

    bool skipSpace()
    {
        const std::size_t start = FAt;
        while (FAt < FText.size() && isSpace(FText[FAt]))
            ++FAt;
        return FAt > start;
    }

    // At '&': a character reference names a character XML allows; any other
    // '&' is text.
    bool reference()
    {
        std::size_t p = FAt + 1;
        ++FAt;
        if (p >= FText.size() || FText[p] != '#')
            return true;
        ++p;
        const bool hex = p < FText.size() && FText[p] == 'x';
        if (hex)
            ++p;
        std::uint32_t value = 0;
        const std::size_t digits = p;
        for (; p < FText.size(); ++p) {
            const char c = FText[p];
            std::uint32_t digit = 0;
            if (c >= '0' && c <= '9')
                digit = static_cast<std::uint32_t>(c - '0');
            else if (hex && c >= 'a' && c <= 'f')
                digit = static_cast<std::uint32_t>(c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F')
                digit = static_cast<std::uint32_t>(c - 'A' + 10);
            else
                break;
            value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + digit, 0x110000);
        }
        // "&#x;" is read as a reference to character 0, "&#;" as text.
        if (p >= FText.size() || FText[p] != ';' || (!hex && p == digits))
            return true;
        FAt = p + 1;
        return isXmlChar(value);
    }

    bool markup()
    {
        const std::string_view rest = FText.substr(FAt);
        if (rest.starts_with("<!--"))
            return comment();
        if (rest.starts_with("<![CDATA[")) {
            const std::size_t end = FText.find("]]>", FAt + 9);
            if (end == std::string_view::npos)
                return false;
            FAt += 9;
            if (!characters(end))
                return false;
            FAt = end + 3;
            return true;
        }
        if (rest.starts_with("<?"))
            return instruction();
        if (rest.starts_with("</"))
            return endTag();
        ++FAt;
        return startTag();
    }

    bool comment()
    {
        FAt += 4;
        // "--" ends a comment, and must be followed by '>'.
        const std::size_t end = FText.find("--", FAt);
        if (end == std::string_view::npos || end + 2 >= FText.size() || FText[end + 2] != '>')
            return false;
        if (!characters(end))
            return false;
        FAt = end + 3;
        return true;
    }

    bool instruction()
    {
        FAt += 2;
        std::string_view target;
        if (!name(target))
            return false;
        if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l')
            return false; // reserved: an XML declaration cannot stand here
        const std::size_t end = FText.find("?>", FAt);
        if (end == std::string_view::npos || (end != FAt && !isSpace(FText[FAt])))
            return false;
        if (!characters(end))
            return false;
        FAt = end + 2;
        return true;
    }

    bool endTag()
    {
        FAt += 2;
        std::string_view tag;
        if (!name(tag))
            return false;
        skipSpace();
        if (FAt >= FText.size() || FText[FAt] != '>' || FOpen.empty() || FOpen.back() != tag)
            return false;
        ++FAt;
        FOpen.pop_back();
        return true;
    }

    // After '<': a name, attributes, and '>' or "/>".
    bool startTag()
    {
        std::string_view tag;
        if (!name(tag))
            return false;
        FAttributes.clear();
        bool empty = false;
        for (;;) {
            const bool spaced = skipSpace();
            if (FAt >= FText.size())
                return false;
            empty = FText[FAt] == '/';
            if (FText[FAt] == '>' || FText.substr(FAt, 2) == "/>") {
                FAt += empty ? 2 : 1;
                break;
            }
            std::string_view attribute;
            if (!spaced || !name(attribute))
                return false;
            FAttributes.push_back(attribute);
            skipSpace();
            if (FAt >= FText.size() || FText[FAt] != '=')
                return false;
            ++FAt;
            skipSpace();
            if (FAt >= FText.size() || (FText[FAt] != '"' && FText[FAt] != '\''))
                return false;
            if (!value(FText[FAt++]))
                return false;
        }
        std::sort(FAttributes.begin(), FAttributes.end());
        if (std::adjacent_find(FAttributes.begin(), FAttributes.end()) != FAttributes.end())
            return false;
        if (!empty) {
            if (FOpen.size() >= maxDepth)
                return false;
            FOpen.push_back(tag);
        }
        return true;
    }

    // An attribute's value after its opening quote, through the closing one.
    bool value(char quote)
    {
        while (FAt < FText.size() && FText[FAt] != quote) {
            const char c = FText[FAt];
            if (c == '<')
                return false;
            if (!(c == '&' ? reference() : character()))
                return false;
        }
        if (FAt >= FText.size())
            return false;
        ++FAt;
        return true;
    }

    std::string_view FText;
    std::size_t FAt = 0;
    std::vector<std::string_view> FOpen;
    std::vector<std::string_view> FAttributes;
};

class TKdeKuit final : public TMiscKdeLanguage
{
public:
    std::string_view Name() const override { return "kde-kuit"; }

    std::unique_ptr<TDirectives> Parse(std::string_view text, bool translation) const override
    {
        if (!TMarkupReader(text).Read())
            return nullptr;
        return TMiscKdeLanguage::Parse(text, translation);
    }
};

} // namespace

const TFormatLanguage& KdeKuitFormat()
{
    static const TKdeKuit language;
    return language;
}

} // namespace formats
