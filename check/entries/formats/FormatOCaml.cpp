// ocaml-format: OCaml's Printf. A directive is '%', flags ('-', '0', '+',
// ' ', '#'), a width and a precision (digits or '*', an int argument) and
// a conversion: d i u x X o (and n l L N alone) an int, ld... an int32,
// nd... a nativeint, Ld... an int64, s S a string, c C a character,
// f F e E g G h H a float, B b a bool, a a printer and its value, t a
// printer; "%{fmt%}" takes a format of fmt's type, "%(fmt%)" such a format
// and then its arguments. "%%", "%@", "%!" and "%," take none.
//
// A translated format must have its identifier's type, or OCaml's
// gettext refuses it when run: the arguments are unnumbered, so they keep
// their order and kinds, and none may be left out, even for a count.
#include "FormatUnits.h"

#include <string>
#include <vector>

namespace formats {

namespace {

// The deepest nesting of "%{" and "%(" read; a deeper one is no format
// string.
constexpr std::size_t deepest = 64;

// The type of a text's directives, a letter for each argument in order and
// the brackets of the nested formats.
class TOCamlType final : public TDirectives
{
public:
    std::string FType;
};

// What plainLetter gives for a conversion that takes no argument, and for
// a character that is no conversion of its own.
constexpr char takesNone = '-';
constexpr char noConversion = '\0';

// The letter in a type of the argument a conversion takes, but for the
// integer sizes and the nested formats.
char plainLetter(char c)
{
    switch (c) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
    case 'N':
        return 'i';
    case 's':
    case 'S':
        return 's';
    case 'c':
    case 'C':
        return 'c';
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'h':
    case 'H':
        return 'f';
    case 'B':
    case 'b':
        return 'b';
    case 'a':
    case 't':
        return c;
    case '%':
    case '@':
    case '!':
    case ',':
        return takesNone;
    default:
        return noConversion;
    }
}

// The reading of one text's type, directive by directive. Each step's
// reader moves p past it; the conversion's returns false when the text is
// no valid format string.
class TOCamlReader
{
public:
    explicit TOCamlReader(std::string_view text) : FText(text) {}

    std::unique_ptr<TDirectives> Read()
    {
        for (std::size_t i = FText.find('%'); i != std::string_view::npos; i = FText.find('%', i)) {
            std::size_t p = i + 1;
            skipFlags(p);
            readCount(p);
            if (p < FText.size() && FText[p] == '.') {
                ++p;
                readCount(p);
            }
            if (p >= FText.size() || !readConversion(p))
                return nullptr;
            i = p;
        }
        if (!FOpen.empty())
            return nullptr;
        return std::move(FResult);
    }

private:
    void skipFlags(std::size_t& p) const
    {
        while (p < FText.size()
               && (FText[p] == '-' || FText[p] == '0' || FText[p] == '+' || FText[p] == ' ' || FText[p] == '#'))
            ++p;
    }

    // A width or a precision: digits, or '*' taking an int.
    void readCount(std::size_t& p)
    {
        if (p < FText.size() && FText[p] == '*') {
            FResult->FType += 'i';
            ++p;
            return;
        }
        while (p < FText.size() && FText[p] >= '0' && FText[p] <= '9')
            ++p;
    }

    // The conversion at p, p left after it.
    bool readConversion(std::size_t& p)
    {
        const char c = FText[p++];
        switch (c) {
        case 'l':
        case 'n':
        case 'L':
            readIntegerSize(c, p);
            return true;
        case '{':
        case '(':
            return openFormat(c);
        case '}':
        case ')':
            return closeFormat(c);
        default:
            break;
        }
        const char letter = plainLetter(c);
        if (letter == noConversion)
            return false;
        if (letter != takesNone)
            FResult->FType += letter;
        return true;
    }

    // 'l', 'n' or 'L' before an integer conversion: a boxed integer's size;
    // alone, an int.
    void readIntegerSize(char size, std::size_t& p)
    {
        if (p < FText.size() && std::string_view("diuxXo").find(FText[p]) != std::string_view::npos) {
            FResult->FType += size;
            ++p;
            return;
        }
        FResult->FType += 'i';
    }

    bool openFormat(char c)
    {
        if (FOpen.size() == deepest)
            return false;
        FOpen.push_back(c == '{' ? '}' : ')');
        FResult->FType += c;
        return true;
    }

    bool closeFormat(char c)
    {
        if (FOpen.empty() || FOpen.back() != c)
            return false;
        FOpen.pop_back();
        FResult->FType += c;
        return true;
    }

    std::string_view FText;
    std::unique_ptr<TOCamlType> FResult = std::make_unique<TOCamlType>();
    std::vector<char> FOpen; // the closing letters of the nested formats
};

class TOCaml final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "ocaml"; }

    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override { return TOCamlReader(text).Read(); }

    TFormatFault Compare(const TDirectives& identifier, const TDirectives& form, bool) const override
    {
        return static_cast<const TOCamlType&>(identifier).FType == static_cast<const TOCamlType&>(form).FType
            ? TFormatFault::None
            : TFormatFault::Differ;
    }
};

} // namespace

const TFormatLanguage& OCamlFormat()
{
    static const TOCaml language;
    return language;
}

} // namespace formats
