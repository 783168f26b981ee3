#pragma once

// What the brace languages (python, python-brace, perl-brace, c++, rust,
// csharp, java) share: a text's arguments by key, each with the types its
// directives allow, and the comparison of a form's arguments with its
// identifier's.

#include "FormatLanguage.h"

#include <string>
#include <string_view>
#include <vector>

namespace formats::brace {

// One argument that a text refers to: a name, or a number written in
// decimal without leading zeros, and a language's bits for what it may be.
struct TBraceArgument {
    std::string Key;
    unsigned Types = 0;
};

// How a language joins two uses of one argument in one text: false when
// they cannot both hold (the text is then no valid format string).
using TMergeTypes = bool (*)(unsigned& into, unsigned other);

// Joins uses of any kind: for the languages without types.
bool MergeAny(unsigned& into, unsigned other);
// Joins uses of the same kind only.
bool MergeEqual(unsigned& into, unsigned other);

class TBraceDirectives : public TDirectives
{
public:
    // Records a use of an argument; Finish sorts and joins them.
    void Use(std::string key, unsigned types) { FArguments.push_back({std::move(key), types}); }
    void Use(std::string_view key, unsigned types) { FArguments.push_back({std::string(key), types}); }
    // Sorts the arguments by key and joins the uses of each; false when two
    // uses of one argument do not go together.
    bool Finish(TMergeTypes merge);

    const std::vector<TBraceArgument>& Arguments() const { return FArguments; }

private:
    std::vector<TBraceArgument> FArguments;
};

struct TBraceRules {
    // Whether the form's use of an argument serves where the identifier
    // uses it so.
    bool (*Serves)(unsigned identifierTypes, unsigned formTypes) = nullptr;
    // Whether the count of a plural form could fill an argument used so.
    bool (*CountFills)(unsigned identifierTypes) = nullptr;
    // Whether a form may use arguments that its identifier does not.
    bool FormMayAdd = false;
};

// A form's arguments held to its identifier's: the same keys, each used in
// a way that serves; with mayOmitCount one argument that the count can fill
// may be missing.
TFormatFault CompareArguments(const TBraceDirectives& identifier, const TBraceDirectives& form, bool mayOmitCount,
                              const TBraceRules& rules);

// The same for a language's parse of each text, as TFormatLanguage::Compare
// takes them.
inline TFormatFault CompareArguments(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount,
                                     const TBraceRules& rules)
{
    return CompareArguments(static_cast<const TBraceDirectives&>(identifier),
                            static_cast<const TBraceDirectives&>(form), mayOmitCount, rules);
}

// Walks the replacement fields of a text written as C++'s std::format and
// Rust's format! write them: a doubled brace stands for itself, a lone '}'
// makes the text no format string, and field(p) reads the field whose '{'
// stands just before p, giving the position after the field or npos where
// the field is invalid. False for a text that is no format string.
template <typename TField>
bool ScanFields(std::string_view text, TField field)
{
    const std::size_t size = text.size();
    for (std::size_t p = text.find_first_of("{}"); p != std::string_view::npos; p = text.find_first_of("{}", p)) {
        if (p + 1 < size && text[p + 1] == text[p]) {
            p += 2;
            continue;
        }
        if (text[p] == '}')
            return false;
        p = field(p + 1);
        if (p == std::string_view::npos)
            return false;
    }
    return true;
}

// The key of an argument number given in decimal digits: without leading
// zeros.
std::string NumberKey(std::string_view digits);
std::string NumberKey(unsigned long number);

// Helpers for the scanners.
inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
inline bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// The length of the UTF-8 character at text[pos], as ICU steps over it (1
// for a byte that starts no sequence).
std::size_t CharLength(std::string_view text, std::size_t pos);

} // namespace formats::brace
