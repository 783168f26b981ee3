// sh-format: envsubst's references to shell variables, $NAME or ${NAME},
// NAME being ASCII letters, digits and '_', not starting with a digit. Any
// other '$' makes the text no valid format string, as msgfmt reads it: a '$'
// at the end, $1, $$, ${}, ${NAME-DEFAULT} and the like, a name beyond ASCII.
// A form uses the same names in any order, each as often as it likes; a
// form for a single count may leave out one of them.
#include "FormatUnits.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace formats {

namespace {

bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9');
}

class TShDirectives final : public TDirectives
{
public:
    // The names, each once, in order.
    std::size_t Count() const { return FNames.size(); }
    std::string_view Name(std::size_t i) const
    {
        return std::string_view(FText).substr(FNames[i].first, FNames[i].second);
    }

    std::string FText;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> FNames; // where in FText, how long
};

class TSh final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "sh"; }

    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        auto directives = std::make_unique<TShDirectives>();
        std::vector<std::string_view> names;
        for (std::size_t i = text.find('$'); i != std::string_view::npos; i = text.find('$', i)) {
            std::size_t p = i + 1;
            const bool braced = p < text.size() && text[p] == '{';
            if (braced)
                ++p;
            const std::size_t start = p;
            if (p >= text.size() || !isNameStart(text[p]))
                return nullptr;
            while (p < text.size() && isNameChar(text[p]))
                ++p;
            names.push_back(text.substr(start, p - start));
            if (braced) {
                if (p >= text.size() || text[p] != '}')
                    return nullptr;
                ++p;
            }
            i = p;
        }
        if (names.empty())
            return directives;
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        std::size_t size = 0;
        for (const auto name : names)
            size += name.size();
        directives->FText.reserve(size);
        directives->FNames.reserve(names.size());
        for (const auto name : names) {
            directives->FNames.emplace_back(static_cast<std::uint32_t>(directives->FText.size()),
                                            static_cast<std::uint32_t>(name.size()));
            directives->FText += name;
        }
        return directives;
    }

    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override
    {
        const auto& want = static_cast<const TShDirectives&>(identifier);
        const auto& got = static_cast<const TShDirectives&>(form);
        if (got.Count() != want.Count() && (!mayOmitCount || got.Count() + 1 != want.Count()))
            return TFormatFault::Differ;
        // Both in order: walk them together, one of the identifier's names
        // at most missing from the form.
        std::size_t j = 0;
        for (std::size_t i = 0; i < want.Count(); ++i) {
            if (j < got.Count() && got.Name(j) == want.Name(i))
                ++j;
            else if (j < got.Count() && got.Name(j) < want.Name(i))
                return TFormatFault::Differ;
        }
        return j == got.Count() ? TFormatFault::None : TFormatFault::Differ;
    }
};

} // namespace

const TFormatLanguage& ShFormat()
{
    static const TSh language;
    return language;
}

} // namespace formats
