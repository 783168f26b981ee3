// java-format: java.text.MessageFormat. A directive is '{' number [','
// type [',' style]] '}' with type number, date, time or choice; quotes
// ('...') make text of braces and '' is a quote; an unquoted '}' stands
// in no directive. A number style is integer,
// currency, percent or a pattern with '#' or '0'; a choice style is
// limit '#' (or '<', '≤') message '|' ..., each message formatted again as
// a pattern of its own once ChoiceFormat has taken its quotes away. A form
// may use the identifier's numbers in any order and as often as it likes,
// each of the same kind: any object, a number (number, choice) or a date
// (date, time).
#include "BraceDirectives.h"
#include "FormatUnits.h"

#include <string>

namespace formats {

namespace {

using namespace brace;

enum : unsigned
{
    TypeAny = 1,
    TypeNumber = 2,
    TypeDate = 4,
};

// Choice messages hold patterns that hold choices: real ones go two or
// three deep.
constexpr int maxDepth = 16;

bool mergeJava(unsigned& into, unsigned other)
{
    if (into == TypeAny) {
        into = other;
        return true;
    }
    return other == TypeAny || other == into;
}

bool servesEqual(unsigned identifierTypes, unsigned formTypes)
{
    return identifierTypes == formTypes;
}

bool countFills(unsigned identifierTypes)
{
    return identifierTypes != TypeDate;
}

constexpr std::string_view lessOrEqual = "\xE2\x89\xA4"; // U+2264

class TJavaParser
{
public:
    explicit TJavaParser(TBraceDirectives& out) : FOut(out) {}

    // A pattern: literal text, quotes and directives.
    bool Pattern(std::string_view text, int depth)
    {
        if (depth > maxDepth)
            return false;
        bool quoted = false;
        std::size_t p = 0;
        while (p < text.size()) {
            const char c = text[p];
            if (c == '\'') {
                if (p + 1 < text.size() && text[p + 1] == '\'')
                    ++p;
                else
                    quoted = !quoted;
                ++p;
            } else if (!quoted && c == '{') {
                p = Directive(text, p + 1, depth);
                if (p == std::string_view::npos)
                    return false;
            } else if (!quoted && c == '}') {
                // MessageFormat's documentation wants braces balanced.
                return false;
            } else {
                ++p;
            }
        }
        return true;
    }

private:
    // The directive after the '{' at p; the position after its '}', or npos.
    std::size_t Directive(std::string_view text, std::size_t p, int depth)
    {
        constexpr auto fail = std::string_view::npos;
        const std::size_t start = p;
        while (p < text.size() && IsDigit(text[p]))
            ++p;
        if (p == start || p >= text.size())
            return fail;
        const std::string_view number = text.substr(start, p - start);
        if (text[p] == '}') {
            FOut.Use(NumberKey(number), TypeAny);
            return p + 1;
        }
        if (text[p] != ',')
            return fail;
        const std::size_t typeStart = ++p;
        while (p < text.size() && text[p] != ',' && text[p] != '}')
            ++p;
        if (p >= text.size())
            return fail;
        const std::string_view type = text.substr(typeStart, p - typeStart);
        unsigned kind = 0;
        if (type == "number" || type == "choice")
            kind = TypeNumber;
        else if (type == "date" || type == "time")
            kind = TypeDate;
        else
            return fail;
        if (text[p] == ',') {
            // The style runs to the '}' that balances, quotes hiding braces.
            const std::size_t styleStart = ++p;
            bool quoted = false;
            std::size_t open = 0;
            for (;; ++p) {
                if (p >= text.size())
                    return fail;
                const char c = text[p];
                if (c == '\'')
                    quoted = !quoted;
                else if (quoted)
                    continue;
                else if (c == '{')
                    ++open;
                else if (c == '}' && open-- == 0)
                    break;
            }
            const std::string_view style = text.substr(styleStart, p - styleStart);
            if (type == "number" && !NumberStyle(style))
                return fail;
            if (type == "choice" && !ChoiceStyle(style, depth))
                return fail;
        }
        FOut.Use(NumberKey(number), kind);
        return p + 1;
    }

    static bool NumberStyle(std::string_view style)
    {
        if (style == "integer" || style == "currency" || style == "percent")
            return true;
        bool quoted = false;
        for (const char c : style) {
            if (c == '\'')
                quoted = !quoted;
            else if (!quoted && (c == '#' || c == '0'))
                return true;
        }
        return false;
    }

    // A choice style, read as ChoiceFormat reads it: its quotes taken away,
    // limits before '#', '<' or '≤', messages up to '|'.
    bool ChoiceStyle(std::string_view style, int depth)
    {
        std::string message;
        bool inMessage = false;
        bool hasLimit = false;
        bool quoted = false;
        for (std::size_t i = 0; i < style.size(); ++i) {
            const char c = style[i];
            if (c == '\'') {
                if (i + 1 < style.size() && style[i + 1] == '\'') {
                    ++i;
                    if (inMessage)
                        message += c;
                    else
                        hasLimit = true;
                } else {
                    quoted = !quoted;
                }
                continue;
            }
            if (!quoted && !inMessage && (c == '#' || c == '<' || style.substr(i).starts_with(lessOrEqual))) {
                if (!hasLimit)
                    return false;
                if (c != '#' && c != '<')
                    i += lessOrEqual.size() - 1;
                inMessage = true;
                message.clear();
            } else if (!quoted && c == '|') {
                if (!inMessage || !Message(message, depth))
                    return false;
                inMessage = false;
                hasLimit = false;
            } else if (inMessage) {
                message += c;
            } else {
                hasLimit = true;
            }
        }
        return !inMessage || Message(message, depth);
    }

    // A choice's message is formatted as a pattern when it holds a brace.
    bool Message(std::string_view message, int depth)
    {
        return message.find('{') == std::string_view::npos || Pattern(message, depth + 1);
    }

    TBraceDirectives& FOut;
};

class TJava final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "java"; }

    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        auto result = std::make_unique<TBraceDirectives>();
        if (text.find_first_of("{}") == std::string_view::npos)
            return result;
        TJavaParser parser(*result);
        if (!parser.Pattern(text, 0) || !result->Finish(mergeJava))
            return nullptr;
        return result;
    }

    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount) const override
    {
        static constexpr TBraceRules rules{servesEqual, countFills, false};
        return CompareArguments(identifier, form, mayOmitCount, rules);
    }
};

} // namespace

const TFormatLanguage& JavaFormat()
{
    static const TJava language;
    return language;
}

} // namespace formats
