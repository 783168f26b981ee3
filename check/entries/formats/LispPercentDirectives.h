#pragma once

// The '%' directives of Emacs Lisp's and librep's `format`: an optional
// argument number "N$", flags, a width and a precision, then a conversion
// that takes one argument of its kind. A number sets the argument the
// directive takes; an unnumbered directive takes the one after the last.

#include "FormatLanguage.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace formats::lisp {

// A language's '%' syntax.
struct TPercentSyntax {
    std::string_view Flags; // the flag characters
    bool StarWidth = false; // '*' as width or precision takes an integer argument
    // The kind of argument a conversion character takes, 0 when it is none.
    // 'i' integer, 'f' floating, 'c' character, 's' and 'S' any object
    // (printed by princ and prin1).
    char (*Kind)(char conversion) = nullptr;
};

class TPercentDirectives final : public TDirectives
{
public:
    struct TArgument {
        std::uint32_t Number = 0;
        char Kind = 0;
        bool operator==(const TArgument&) const = default;
    };
    // By number, each once.
    std::vector<TArgument> FArguments;
};

// Null when the text is no valid format string of the syntax.
std::unique_ptr<TDirectives> ParsePercent(const TPercentSyntax& syntax, std::string_view text);

// The form must take the identifier's arguments, each of the same kind; with
// mayOmitCount it may leave out one integer or object argument.
TFormatFault ComparePercent(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount);

} // namespace formats::lisp
