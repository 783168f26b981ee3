// rust-format: format! as the formatx library reads it at run time. A
// field is '{' [number | identifier] [':' options] [blanks] '}' with options
// [[fill]align][sign][#][0][width][.precision][?], and '{{' and '}}' are
// braces. Fields without a number count up on their own, beside numbered
// and named ones. A form may use its identifier's arguments in any order
// and as often as it likes; the options are the form's own.
#include "BraceDirectives.h"
#include "FormatUnits.h"

namespace formats {

namespace {

using namespace brace;

bool isAlign(char c)
{
    return c == '<' || c == '>' || c == '^';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isIdentifierStart(char c)
{
    return IsAsciiLetter(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

bool servesAlways(unsigned, unsigned)
{
    return true;
}

bool fillsAlways(unsigned)
{
    return true;
}

class TRustParser
{
public:
    TRustParser(std::string_view text, TBraceDirectives& out) : FText(text), FOut(out) {}

    bool Parse()
    {
        return ScanFields(FText, [this](std::size_t p) { return Field(p); });
    }

private:
    static constexpr auto fail = std::string_view::npos;

    std::size_t Field(std::size_t p)
    {
        const std::size_t size = FText.size();
        const std::size_t start = p;
        if (p < size && IsDigit(FText[p])) {
            while (p < size && IsDigit(FText[p]))
                ++p;
            FOut.Use(NumberKey(FText.substr(start, p - start)), 0);
        } else if (p < size && isIdentifierStart(FText[p])) {
            while (p < size && (isIdentifierStart(FText[p]) || IsDigit(FText[p])))
                ++p;
            FOut.Use(FText.substr(start, p - start), 0);
        } else {
            FOut.Use(NumberKey(FNext++), 0);
        }
        if (p < size && FText[p] == ':' && !Options(++p))
            return fail;
        while (p < size && isBlank(FText[p]))
            ++p;
        if (p >= size || FText[p] != '}')
            return fail;
        return p + 1;
    }

    bool Options(std::size_t& p)
    {
        const std::size_t size = FText.size();
        if (p < size) {
            const std::size_t fill = CharLength(FText, p);
            if (p + fill < size && isAlign(FText[p + fill]) && FText[p] != '{' && FText[p] != '}')
                p += fill + 1;
            else if (isAlign(FText[p]))
                ++p;
        }
        if (p < size && (FText[p] == '+' || FText[p] == '-'))
            ++p;
        if (p < size && FText[p] == '#')
            ++p;
        if (p < size && FText[p] == '0')
            ++p;
        while (p < size && IsDigit(FText[p]))
            ++p;
        if (p < size && FText[p] == '.') {
            const std::size_t digits = ++p;
            while (p < size && IsDigit(FText[p]))
                ++p;
            if (p == digits)
                return false;
        }
        if (p < size && FText[p] == '?')
            ++p;
        return true;
    }

    std::string_view FText;
    TBraceDirectives& FOut;
    unsigned long FNext = 0;
};

class TRust final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "rust"; }

    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        auto result = std::make_unique<TBraceDirectives>();
        if (text.find_first_of("{}") == std::string_view::npos)
            return result;
        TRustParser parser(text, *result);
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

const TFormatLanguage& RustFormat()
{
    static const TRust language;
    return language;
}

} // namespace formats
