#pragma once

// What the printf-like languages of this group (php, ruby, perl,
// java-printf, object-pascal, boost) share: the arguments a text's
// directives take, each by its position or name with the kind of value its
// conversion reads, and the comparison of two such lists.

#include "FormatLanguage.h"

#include <string>
#include <string_view>
#include <vector>

namespace formats::pfx {

// One argument by position, with its kind (a code of the language's own).
struct TSlot {
    unsigned Position = 0;
    unsigned char Kind = 0;
};

// One argument by name.
struct TNamedSlot {
    std::string Name;
    unsigned char Kind = 0;
};

// How two references to one argument combine: the kind they make together,
// or a negative value when they cannot both be served.
using TMergeKinds = int (*)(unsigned char, unsigned char);

// Whether the count can fill an argument of a kind.
using TCountable = bool (*)(unsigned char);

// The merge of languages whose every kind stands alone.
int SameKindOnly(unsigned char a, unsigned char b);

class TArguments final : public TDirectives
{
public:
    std::vector<TSlot> FNumbered;
    std::vector<TNamedSlot> FNamed;

    void Add(unsigned position, unsigned char kind) { FNumbered.push_back({position, kind}); }
    void AddNamed(std::string_view name, unsigned char kind) { FNamed.push_back({std::string(name), kind}); }

    // Sorts the arguments by position and name and folds the references to
    // one argument into one; false when they do not agree.
    bool Settle(TMergeKinds merge);
};

// The comparison of an identifier's arguments with a form's: the same
// positions and names with the same kinds, except that with mayOmit the
// form may leave out one argument of the identifier that the count can
// fill.
TFormatFault CompareArguments(const TArguments& identifier, const TArguments& form, bool mayOmit, TCountable countable);

// Positions and widths above this are read as this, so that digits never
// overflow.
inline constexpr unsigned LargestNumber = 100000000;

// The decimal number at text[p] (p moves past its digits); LargestNumber at
// most.
unsigned ReadNumber(std::string_view text, std::size_t& p);

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace formats::pfx
