// python-brace-format: str.format. A field is '{' field-name ['!' r|s|a]
// [':' options] '}' where the field name is an argument (a number, a keyword,
// or nothing for the next number) followed by '.attribute' and '[index]'
// accessors; the options may hold fields of its own, one level deep. '{{' and '}}'
// are braces. Fields are compared by their whole field name (argument and
// accessors), which a form may use in any order and as often as it likes; options
// and conversions are the form's own.
#include "BraceDirectives.h"
#include "FormatUnits.h"

namespace formats {

namespace {

using namespace brace;

class TPythonBraceParser
{
public:
    TPythonBraceParser(std::string_view text, TBraceDirectives& out) : FText(text), FOut(out) {}

    bool Parse() { return String(0, FText.size(), 2); }

private:
    // The literal text and fields of [begin, end); depth 2 is the whole
    // text, 1 a field's options, which Python expands no further.
    bool String(std::size_t begin, std::size_t end, int depth)
    {
        std::size_t p = begin;
        while (p < end) {
            const char c = FText[p];
            if (c != '{' && c != '}') {
                ++p;
                continue;
            }
            if (p + 1 < end && FText[p + 1] == c) {
                p += 2;
                continue;
            }
            if (c == '}')
                return false; // a single '}'
            p = Field(p + 1, end, depth);
            if (p == std::string_view::npos)
                return false;
        }
        return true;
    }

    // The field that starts at p (after its '{'); the position after its
    // '}', or npos.
    std::size_t Field(std::size_t p, std::size_t end, int depth)
    {
        constexpr auto fail = std::string_view::npos;
        const std::size_t start = p;
        char c = 0;
        bool terminated = false;
        while (p < end) {
            c = FText[p++];
            if (c == '{')
                return fail;
            if (c == '[') {
                // An index may hold any character but ']'.
                while (p < end && FText[p] != ']')
                    ++p;
                continue;
            }
            if (c == '}' || c == ':' || c == '!') {
                terminated = true;
                break;
            }
        }
        if (!terminated)
            return fail;
        if (!FieldName(FText.substr(start, p - 1 - start)))
            return fail;
        if (c == '!') {
            if (p >= end)
                return fail;
            const char conversion = FText[p++];
            if (conversion != 'r' && conversion != 's' && conversion != 'a')
                return fail;
            if (p >= end)
                return fail;
            c = FText[p++];
            if (c == '}')
                return p;
            if (c != ':')
                return fail;
        }
        if (c == '}')
            return p;
        // The options run to the '}' that balances the field's '{'.
        const std::size_t optionsStart = p;
        std::size_t open = 1;
        bool expands = false;
        while (p < end) {
            c = FText[p++];
            if (c == '{') {
                expands = true;
                ++open;
            } else if (c == '}' && --open == 0) {
                break;
            }
        }
        if (open != 0)
            return fail;
        if (expands && (depth <= 1 || !String(optionsStart, p - 1, depth - 1)))
            return fail;
        return p;
    }

    bool FieldName(std::string_view name)
    {
        std::size_t p = 0;
        while (p < name.size() && name[p] != '.' && name[p] != '[')
            ++p;
        const std::string_view argument = name.substr(0, p);
        std::string key;
        if (argument.empty()) {
            if (FManual)
                return false;
            FAutomatic = true;
            key = NumberKey(FNext++);
        } else if (AllDigits(argument)) {
            if (FAutomatic)
                return false;
            FManual = true;
            key = NumberKey(argument);
        } else {
            key = argument;
        }
        // The accessors: ".name" or "[index]", none empty; after ']'
        // only another accessor.
        const std::size_t accessors = p;
        while (p < name.size()) {
            if (name[p] == '.') {
                const std::size_t from = ++p;
                while (p < name.size() && name[p] != '.' && name[p] != '[')
                    ++p;
                if (p == from)
                    return false;
            } else if (name[p] == '[') {
                const std::size_t from = ++p;
                while (p < name.size() && name[p] != ']')
                    ++p;
                if (p == name.size() || p == from)
                    return false;
                ++p;
                if (p < name.size() && name[p] != '.' && name[p] != '[')
                    return false;
            }
        }
        key.append(name.substr(accessors));
        FOut.Use(std::move(key), 0);
        return true;
    }

    static bool AllDigits(std::string_view s)
    {
        for (const char c : s)
            if (!IsDigit(c))
                return false;
        return true;
    }

    std::string_view FText;
    TBraceDirectives& FOut;
    unsigned long FNext = 0;
    bool FAutomatic = false;
    bool FManual = false;
};

bool servesAlways(unsigned, unsigned)
{
    return true;
}

bool fillsAlways(unsigned)
{
    return true;
}

class TPythonBrace final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "python-brace"; }

    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        auto result = std::make_unique<TBraceDirectives>();
        if (text.find_first_of("{}") == std::string_view::npos)
            return result;
        TPythonBraceParser parser(text, *result);
        if (!parser.Parse() || !result->Finish(MergeAny))
            return nullptr;
        return result;
    }

    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override
    {
        static constexpr TBraceRules rules{servesAlways, fillsAlways, false};
        return CompareArguments(identifier, form, mayOmitCount, rules);
    }
};

} // namespace

const TFormatLanguage& PythonBraceFormat()
{
    static const TPythonBrace language;
    return language;
}

} // namespace formats
