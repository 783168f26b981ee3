#pragma once

// The '~' directives of Common Lisp's FORMAT and of Guile's (ice-9 format),
// read into what the text asks of its arguments: the kind of each argument
// it takes, where the arguments may end ("~^" lets them end where it is),
// and what may follow (any further arguments, or a repeated pattern where
// "~@{" iterates over the rest). Conditionals join what their clauses ask,
// leaving out clauses no arguments can choose ("~:[" sees nil in its first
// clause); iterations describe the list they go through; after a directive
// that moves by an unknown count ("~@?", "~V*", clauses that take different
// counts) the text asks nothing more until "~N@*" sets the place again.

#include "FormatLanguage.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace formats::lisp {

// The kinds of values an argument may be, as bits.
namespace kinds {
inline constexpr std::uint16_t Character = 1;
inline constexpr std::uint16_t Integer = 2;
inline constexpr std::uint16_t Ratio = 4;   // a real that is no integer
inline constexpr std::uint16_t Complex = 8; // a number that is no real
inline constexpr std::uint16_t Nil = 16;
inline constexpr std::uint16_t Cons = 32; // a list that is not empty
inline constexpr std::uint16_t String = 64;
inline constexpr std::uint16_t Function = 128;
inline constexpr std::uint16_t Other = 256;
inline constexpr std::uint16_t Any = 511;
inline constexpr std::uint16_t Real = Integer | Ratio;
inline constexpr std::uint16_t Number = Real | Complex;
inline constexpr std::uint16_t List = Nil | Cons;
} // namespace kinds

// What a directive does with the arguments.
enum class TTildeAction : unsigned char
{
    Take,      // takes one argument of the directive's kind
    Nothing,   // takes none
    Plural,    // takes one; ':' goes back one first
    Skip,      // "~*": skips, ':' goes back, '@' goes to an argument
    Indirect,  // "~?": a format string and a list, '@' the string and the rest
    Condition, // "~["
    Iteration, // "~{"
    Case,      // "~("
    Justify,   // "~<"
    Separator, // "~;"
    Escape,    // "~^"
    CloseCondition,
    CloseIteration,
    CloseCase,
    CloseJustify,
};

struct TTildeDirective {
    // The parameters' types in order: 'i' integer, 'c' character, 'x' either;
    // "*" for any number of either.
    std::string_view Params;
    TTildeAction Action = TTildeAction::Nothing;
    std::uint16_t Kind = kinds::Any; // of the argument a Take or Call takes
};

struct TTildeDialect {
    // The directive of a character (upper case for letters), or null.
    const TTildeDirective* (*Find)(char name) = nullptr;
    // "~/name/" calls a function with one argument.
    bool CallByName = false;
};

// Null when the text is no valid format string of the dialect (or nests
// its constructs too deep).
std::unique_ptr<TDirectives> ParseTilde(const TTildeDialect& dialect, std::string_view text);

// The form must ask the same of the arguments as the identifier, also where
// it serves a single count: none of them may be left out.
TFormatFault CompareTilde(const TDirectives& identifier, const TDirectives& form, bool mayOmitCount);

} // namespace formats::lisp
