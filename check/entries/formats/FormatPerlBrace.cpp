// perl-brace-format: Locale::TextDomain's __x. A placeholder is '{' name '}'
// with a name of ASCII letters, digits and '_', not starting with a digit;
// any other brace is text, so no text is invalid. A form may use names in
// any order and as often as it likes, and, like msgfmt, names its
// identifier does not use: the program may pass more than the identifier
// shows.
#include "BraceDirectives.h"
#include "FormatUnits.h"

namespace formats {

namespace {

using namespace brace;

bool isNameStart(char c)
{
    return IsAsciiLetter(c) || c == '_';
}

bool servesAlways(unsigned, unsigned)
{
    return true;
}

bool fillsAlways(unsigned)
{
    return true;
}

class TPerlBrace final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "perl-brace"; }

    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        auto result = std::make_unique<TBraceDirectives>();
        for (std::size_t pos = text.find('{'); pos != std::string_view::npos; pos = text.find('{', pos)) {
            std::size_t p = ++pos;
            if (p >= text.size() || !isNameStart(text[p]))
                continue;
            while (p < text.size() && (isNameStart(text[p]) || IsDigit(text[p])))
                ++p;
            if (p < text.size() && text[p] == '}') {
                result->Use(text.substr(pos, p - pos), 0);
                pos = p + 1;
            }
        }
        result->Finish(MergeAny);
        return result;
    }

    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override
    {
        static constexpr TBraceRules rules{servesAlways, fillsAlways, true};
        return CompareArguments(identifier, form, mayOmitCount, rules);
    }
};

} // namespace

const TFormatLanguage& PerlBraceFormat()
{
    static const TPerlBrace language;
    return language;
}

} // namespace formats
