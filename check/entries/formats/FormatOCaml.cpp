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

class TOCaml final : public TFormatLanguage
{
public:
    std::string_view Name() const override { return "ocaml"; }

    std::unique_ptr<TDirectives> Parse(std::string_view text, bool) const override
    {
        auto result = std::make_unique<TOCamlType>();
        std::string& type = result->FType;
        std::vector<char> open; // the closing letters of the nested formats
        for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i)) {
            std::size_t p = i + 1;
            while (p < text.size()
                   && (text[p] == '-' || text[p] == '0' || text[p] == '+' || text[p] == ' ' || text[p] == '#'))
                ++p;
            for (int part = 0; part < 2; ++part) {
                if (part == 1) {
                    if (p >= text.size() || text[p] != '.')
                        break;
                    ++p;
                }
                if (p < text.size() && text[p] == '*') {
                    type += 'i';
                    ++p;
                } else {
                    while (p < text.size() && text[p] >= '0' && text[p] <= '9')
                        ++p;
                }
            }
            if (p >= text.size())
                return nullptr;
            const char c = text[p++];
            switch (c) {
            case 'd':
            case 'i':
            case 'u':
            case 'x':
            case 'X':
            case 'o':
            case 'N':
                type += 'i';
                break;
            case 'l':
            case 'n':
            case 'L':
                // Before an integer conversion: a boxed integer's size;
                // alone, an int.
                if (p < text.size() && std::string_view("diuxXo").find(text[p]) != std::string_view::npos) {
                    type += c;
                    ++p;
                } else {
                    type += 'i';
                }
                break;
            case 's':
            case 'S':
                type += 's';
                break;
            case 'c':
            case 'C':
                type += 'c';
                break;
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
            case 'h':
            case 'H':
                type += 'f';
                break;
            case 'B':
            case 'b':
                type += 'b';
                break;
            case 'a':
            case 't':
                type += c;
                break;
            case '%':
            case '@':
            case '!':
            case ',':
                break;
            case '{':
            case '(':
                if (open.size() == deepest)
                    return nullptr;
                open.push_back(c == '{' ? '}' : ')');
                type += c;
                break;
            case '}':
            case ')':
                if (open.empty() || open.back() != c)
                    return nullptr;
                open.pop_back();
                type += c;
                break;
            default:
                return nullptr;
            }
            i = p;
        }
        if (!open.empty())
            return nullptr;
        return result;
    }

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
